// Small helpers for answering plain Node HTTP requests.
import { HttpError } from './store.mjs';

const jsonBodyLimit = 1024 * 1024;

// The program's own pages; no other page may read the answers (a page in a local browser
// could otherwise sign in with the development password and drive the service).
export const appOrigin = 'velmora://localhost';

const corsHeaders = {
  'Access-Control-Allow-Methods': 'GET, POST, PATCH, DELETE, OPTIONS',
  'Access-Control-Allow-Headers': 'Authorization, Content-Type',
  'Access-Control-Max-Age': '600',
};

// Names the request's origin as allowed only when it is the page origin; set before any
// answer is written, so every answer of the request carries it.
export function allowPageOrigin(req, res, pageOrigin) {
  res.setHeader('Vary', 'Origin');
  if (req.headers.origin === pageOrigin) res.setHeader('Access-Control-Allow-Origin', pageOrigin);
}

// Only requests addressed to the listening address itself: a name that merely resolves to
// it (a rebound DNS name of a web page) is refused.
export function addressedHere(req, listenHost) {
  const port = req.socket.localPort;
  const host = String(req.headers.host ?? '').toLowerCase();
  return host === `${listenHost}:${port}`;
}

export function send(res, status, body, headers = {}) {
  const payload = body == null ? '' : body;
  res.writeHead(status, {
    ...corsHeaders,
    'Cache-Control': 'no-store',
    'Content-Length': Buffer.byteLength(payload),
    ...headers,
  });
  res.end(payload);
}

export function sendJson(res, status, value) {
  send(res, status, JSON.stringify(value), { 'Content-Type': 'application/json; charset=utf-8' });
}

export function sendError(res, status, message) {
  sendJson(res, status, { error: message });
}

// Reads the whole body, refusing more than the limit.
export function readBody(req, limit = jsonBodyLimit) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    let refused = false;
    req.on('data', (chunk) => {
      if (refused) return;
      size += chunk.length;
      if (size > limit) {
        refused = true;
        reject(new HttpError(413, 'Request body is too large.'));
        return;
      }
      chunks.push(chunk);
    });
    req.on('end', () => {
      if (!refused) resolve(Buffer.concat(chunks));
    });
    req.on('error', () => reject(new HttpError(400, 'Request body could not be read.')));
  });
}

// A JSON object body; an empty body reads as {}.
export async function readJsonObject(req) {
  const raw = (await readBody(req)).toString('utf8');
  if (raw.trim() === '') return {};
  let value;
  try {
    value = JSON.parse(raw);
  } catch {
    throw new HttpError(400, 'Request body is not valid JSON.');
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    throw new HttpError(400, 'Request body must be a JSON object.');
  }
  return value;
}

// Lets the client finish sending, then answers: a client still writing its body when the
// answer comes may see a reset connection instead of the answer.
export function drainThen(req, answer) {
  if (req.readableEnded) {
    answer();
    return;
  }
  req.on('end', answer);
  req.on('error', () => undefined);
  req.resume();
}
