import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startDevService } from '../server.mjs';

export const account = {
  email: 'studio@velmora.test',
  password: 'correct horse',
  studioName: 'North Light',
  slug: 'north-light',
  maxEvents: 3,
  maxPhotosPerEvent: 50,
  active: true,
};

// A service on a free port with a data folder of its own.
export async function startService({ testHooks = true, seedFiles = {} } = {}) {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'devservice-test-'));
  for (const [name, content] of Object.entries(seedFiles)) {
    fs.mkdirSync(path.dirname(path.join(dataDir, name)), { recursive: true });
    fs.writeFileSync(path.join(dataDir, name), content);
  }
  const running = await startDevService({ port: 0, dataDir, testHooks, log: false, account: { ...account } });

  async function request(method, urlPath, { token, json, body, headers = {} } = {}) {
    const init = { method, headers: { ...headers } };
    if (token) init.headers.Authorization = `Bearer ${token}`;
    if (json !== undefined) {
      init.headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(json);
    } else if (body !== undefined) {
      init.body = body;
    }
    const response = await fetch(running.url + urlPath, init);
    const bytes = Buffer.from(await response.arrayBuffer());
    let data = null;
    try {
      data = JSON.parse(bytes.toString('utf8'));
    } catch {
      data = null;
    }
    return { status: response.status, headers: response.headers, bytes, data };
  }

  async function signIn() {
    const { data } = await request('POST', '/api/auth/login', {
      json: { email: account.email, password: account.password },
    });
    return data.token;
  }

  async function createEvent(token, eventSlug, extra = {}) {
    return request('POST', '/api/events', {
      token,
      json: { title: `Event ${eventSlug}`, clientName: 'C', password: 'pw', suggestedDeliveryCount: 10, eventSlug, mode: 'selection', ...extra },
    });
  }

  const b64 = (text) => Buffer.from(text, 'utf8').toString('base64');

  // One whole tus upload: creation, then a single PATCH.
  async function tusUpload(token, metadata, bytes) {
    const created = await request('POST', '/api/tus', {
      token,
      headers: {
        'Tus-Resumable': '1.0.0',
        'Upload-Length': String(bytes.length),
        'Upload-Metadata': Object.entries(metadata).map(([k, v]) => `${k} ${b64(v)}`).join(','),
      },
    });
    if (created.status !== 201) return created;
    const location = created.headers.get('location');
    return request('PATCH', location, {
      token,
      body: bytes,
      headers: { 'Tus-Resumable': '1.0.0', 'Upload-Offset': '0', 'Content-Type': 'application/offset+octet-stream' },
    });
  }

  async function stop() {
    await running.close();
    fs.rmSync(dataDir, { recursive: true, force: true });
  }

  return { ...running, dataDir, request, signIn, createEvent, tusUpload, stop };
}
