// Local stand-in of the remote photo service. Run: node tools/devservice/server.mjs
// Settings come from environment variables (see README.md); it listens on 127.0.0.1 only.
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { addressedHere, allowPageOrigin, appOrigin, drainThen, send, sendError, sendJson } from './http.mjs';
import { createRouter } from './router.mjs';
import { apiRoutes } from './routes/api.mjs';
import { fileRoutes } from './routes/files.mjs';
import { createTestControls, testPrefix, testRoutes } from './routes/testHooks.mjs';
import { createTusServer, tusPath } from './routes/tus.mjs';
import { HttpError, Store } from './store.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const listenHost = '127.0.0.1';

function whole(name, text, fallback) {
  if (text === undefined || text === '') return fallback;
  const value = Number(text);
  if (!Number.isInteger(value) || value < 0) throw new Error(`${name} must be a whole number`);
  return value;
}

export function settingsFromEnv(env = process.env) {
  return {
    port: whole('DEVSERVICE_PORT', env.DEVSERVICE_PORT, 3000),
    dataDir: env.DEVSERVICE_DATA_DIR || path.join(here, 'data'),
    testHooks: env.DEVSERVICE_TEST_HOOKS === '1',
    log: env.DEVSERVICE_LOG === '1',
    tlsCert: env.DEVSERVICE_TLS_CERT || null,
    tlsKey: env.DEVSERVICE_TLS_KEY || null,
    pageOrigin: env.DEVSERVICE_PAGE_ORIGIN || appOrigin,
    account: {
      email: env.DEVSERVICE_EMAIL || 'photographer@velmora.test',
      password: env.DEVSERVICE_PASSWORD || 'velmora-dev',
      studioName: env.DEVSERVICE_STUDIO || 'Velmora Test Studio',
      slug: env.DEVSERVICE_SLUG || 'velmora-test-studio',
      maxEvents: whole('DEVSERVICE_MAX_EVENTS', env.DEVSERVICE_MAX_EVENTS, 10),
      maxPhotosPerEvent: whole('DEVSERVICE_MAX_PHOTOS', env.DEVSERVICE_MAX_PHOTOS, 1000),
      active: env.DEVSERVICE_ACCOUNT_ACTIVE !== '0',
    },
  };
}

const tusKinds = { POST: 'tus-post', HEAD: 'tus-head', PATCH: 'tus-patch', DELETE: 'tus-delete' };

// Answers an injected failure: status 0 drops the connection without an answer.
function answerFailure(req, res, failure, asTus) {
  if (failure.status === 0) {
    req.socket.destroy();
    return;
  }
  drainThen(req, () => {
    if (failure.body !== undefined) {
      send(res, failure.status, failure.body, {
        'Content-Type': 'text/html; charset=utf-8',
        ...(asTus ? { 'Access-Control-Expose-Headers': 'Upload-Offset, Location' } : {}),
      });
    } else if (asTus) {
      send(res, failure.status, `${failure.error ?? 'Injected failure'}\n`, {
        'Content-Type': 'text/plain; charset=utf-8',
        'Tus-Resumable': '1.0.0',
      });
    } else {
      sendError(res, failure.status, failure.error ?? 'Injected failure');
    }
  });
}

export function createService(settings) {
  const store = new Store({ dataDir: settings.dataDir, account: settings.account });
  const pageOrigin = settings.pageOrigin ?? appOrigin;
  const tus = createTusServer(store, pageOrigin);
  const controls = createTestControls();
  const route = createRouter([...apiRoutes, ...fileRoutes]);
  const routeTest = createRouter(testRoutes(controls, tus));

  async function handleTus(req, res, url) {
    const kind = tusKinds[req.method];
    if (kind) {
      await controls.holdIfArmed(kind, req.method, url.pathname);
      const failure = controls.takeFailure(kind);
      if (failure) return answerFailure(req, res, failure, true);
      const cut = controls.takeCut(req.method, req.headers['upload-offset']);
      if (cut) return answerFailure(req, res, { status: cut.status, error: 'Upload cut off' }, true);
    }
    return tus.handle(req, res);
  }

  async function handleRoute(req, res, url, matcher) {
    const found = matcher(req.method, url.pathname);
    if (!found) throw new HttpError(404, 'Not found.');
    if (found.methodNotAllowed) throw new HttpError(405, 'Method not allowed.');
    const { route: matched, params } = found;
    if (matched.kind) await controls.holdIfArmed(matched.kind, req.method, url.pathname);
    const failure = matched.kind ? controls.takeFailure(matched.kind) : null;
    if (failure) return answerFailure(req, res, failure, false);
    const account =
      matcher === routeTest || matched.public ? null : store.authenticate(req.headers.authorization);
    const answer = await matched.handle({ req, res, url, params, store, account, settings });
    if (res.headersSent || res.writableEnded) return;
    if (answer && typeof answer.status === 'number' && 'body' in answer) {
      sendJson(res, answer.status, answer.body);
    } else {
      sendJson(res, 200, answer ?? {});
    }
  }

  async function handle(req, res) {
    if (!addressedHere(req, listenHost)) {
      drainThen(req, () => sendError(res, 421, `This service answers only at ${listenHost}:${req.socket.localPort}.`));
      return;
    }
    allowPageOrigin(req, res, pageOrigin);
    let url;
    try {
      url = new URL(req.url, 'http://127.0.0.1');
    } catch {
      sendError(res, 400, 'The request URL is not valid.');
      return;
    }
    // Logged when the exchange is over, also when it ended without a whole answer (a dropped
    // connection): status 0, so a test can tell that a drop has happened.
    res.on('close', () => {
      const status = res.writableFinished ? res.statusCode : 0;
      controls.record({
        method: req.method,
        path: url.pathname,
        status,
        uploadOffset: req.headers['upload-offset'] ?? null,
        uploadLength: req.headers['upload-length'] ?? null,
      });
      if (settings.log) console.error(`${req.method} ${url.pathname} ${status}`);
    });

    try {
      if (url.pathname === tusPath || url.pathname.startsWith(`${tusPath}/`)) {
        await handleTus(req, res, url);
      } else if (url.pathname === testPrefix || url.pathname.startsWith(`${testPrefix}/`)) {
        if (!settings.testHooks) throw new HttpError(404, 'Not found.');
        await handleRoute(req, res, url, routeTest);
      } else if (req.method === 'OPTIONS') {
        send(res, 204, null);
      } else {
        await handleRoute(req, res, url, route);
      }
    } catch (error) {
      if (res.headersSent) {
        res.destroy();
        return;
      }
      if (error instanceof HttpError) {
        drainThen(req, () => sendError(res, error.status, error.message));
      } else {
        console.error(`devservice: ${req.method} ${url.pathname} failed: ${error?.message ?? error}`);
        drainThen(req, () => sendError(res, 500, 'Internal error.'));
      }
    }
  }

  return { store, controls, handle };
}

// Starts listening; resolves with the bound address and a close function.
export function startDevService(settings) {
  const service = createService(settings);
  const tls = settings.tlsCert && settings.tlsKey;
  const server = tls
    ? https.createServer(
        { cert: fs.readFileSync(settings.tlsCert), key: fs.readFileSync(settings.tlsKey) },
        service.handle,
      )
    : http.createServer(service.handle);
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(settings.port, listenHost, () => {
      server.off('error', reject);
      const { port } = server.address();
      const url = `${tls ? 'https' : 'http'}://${listenHost}:${port}`;
      resolve({
        url,
        port,
        service,
        close: () =>
          new Promise((done) => {
            server.close(() => done());
            server.closeAllConnections?.();
          }),
      });
    });
  });
}

const runAsProgram = process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url);
if (runAsProgram) {
  try {
    const settings = settingsFromEnv();
    const running = await startDevService(settings);
    console.log(`devservice listening on ${running.url} (data in ${path.resolve(settings.dataDir)})`);
    if (settings.testHooks) console.log(`devservice test hooks enabled under ${testPrefix}/`);
    const stop = () => running.close().then(() => process.exit(0));
    process.on('SIGINT', stop);
    process.on('SIGTERM', stop);
  } catch (error) {
    console.error(`devservice: ${error.message}`);
    process.exit(1);
  }
}
