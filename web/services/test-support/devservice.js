// Starts the local photo service as a child process for a test file, on a free port, with
// its own data folder and the test hooks on; optionally over TLS with a certificate made now.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import tls from 'node:tls';

const serverPath = path.resolve(import.meta.dirname, '../../../tools/devservice/server.mjs');

export const testAccount = { email: 'uploader@velmora.test', password: 'pass-for-tests-only' };

function makeCertificate(folder) {
  const cert = path.join(folder, 'cert.pem');
  const key = path.join(folder, 'key.pem');
  execFileSync(
    'openssl',
    ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert, '-days', '1',
      '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'],
    { stdio: 'ignore' },
  );
  return { cert, key };
}

// The test's own certificate is trusted by this process's TLS clients (jsdom's requests
// and fetch) in addition to the system's roots, and only until the returned function runs.
function trustCertificate(pem) {
  const original = tls.createSecureContext;
  tls.createSecureContext = (options = {}) =>
    original({ ...options, ca: options.ca ?? [...tls.rootCertificates, pem] });
  return () => {
    tls.createSecureContext = original;
  };
}

export async function startDevService({ tls: useTls = false } = {}) {
  if (!fs.existsSync(path.join(path.dirname(serverPath), 'node_modules', '@tus', 'server'))) {
    throw new Error('tools/devservice has no node_modules: run scripts/install-deps first');
  }
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-devservice-'));
  const env = {
    ...process.env,
    DEVSERVICE_PORT: '0',
    DEVSERVICE_DATA_DIR: path.join(folder, 'data'),
    DEVSERVICE_TEST_HOOKS: '1',
    DEVSERVICE_EMAIL: testAccount.email,
    DEVSERVICE_PASSWORD: testAccount.password,
    // The test page's origin stands in for the program's own.
    DEVSERVICE_PAGE_ORIGIN: window.location.origin,
  };
  let untrust = () => undefined;
  if (useTls) {
    const { cert, key } = makeCertificate(folder);
    env.DEVSERVICE_TLS_CERT = cert;
    env.DEVSERVICE_TLS_KEY = key;
    untrust = trustCertificate(fs.readFileSync(cert, 'utf8'));
  }

  const child = spawn(process.execPath, [serverPath], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (chunk) => {
    errors += chunk;
  });
  const url = await new Promise((resolve, reject) => {
    let output = '';
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const found = /listening on (\S+)/.exec(output);
      if (found) resolve(found[1]);
    });
    child.once('exit', (code) => reject(new Error(`devservice ended (${code}): ${errors}`)));
  });

  // One connection per request, closed after its answer. A kept-alive connection would be
  // taken again by the next request while the service may already be closing it: the service
  // counts a connection's idle time from its answer, the pool from when this thread next runs,
  // and a test's thread can be held up for seconds (fetch does not send the request again).
  const request = (method, requestPath, { headers = {}, body } = {}) =>
    fetch(`${url}${requestPath}`, { method, headers: { ...headers, Connection: 'close' }, body });

  async function hook(method, hookPath, body) {
    const response = await request(method, `/__test${hookPath}`, {
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`hook ${hookPath} answered ${response.status}: ${text}`);
    return text ? JSON.parse(text) : {};
  }

  async function signIn() {
    const response = await request('POST', '/api/auth/login', {
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(testAccount),
    });
    return (await response.json()).token;
  }

  async function createEvent(token, eventSlug) {
    const response = await request('POST', '/api/events', {
      headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
      body: JSON.stringify({ title: eventSlug, eventSlug, mode: 'selection' }),
    });
    if (!response.ok) throw new Error(`event ${eventSlug} not created: ${await response.text()}`);
  }

  async function stop() {
    untrust();
    if (child.exitCode === null) {
      const ended = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await ended;
    }
    fs.rmSync(folder, { recursive: true, force: true });
  }

  return { url, hook, signIn, createEvent, stop };
}
