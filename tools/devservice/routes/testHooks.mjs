// Test-only controls, served under /__test/ when DEVSERVICE_TEST_HOOKS=1.
import { HttpError, isSafeRelpath, photoRel } from '../store.mjs';
import { readJsonObject, send } from '../http.mjs';

export const testPrefix = '/__test';
const requestLogLimit = 2000;

// Shared between the hooks and the request handler of the server.
export function createTestControls() {
  return {
    failures: [], // { kind, remaining, status, error, body }
    cut: null, // { status } while armed
    holds: [], // { kind, waiting: null | { method, path, release } }
    requests: [],

    // The injected failure for this kind of request, if one is still due.
    takeFailure(kind) {
      const failure = this.failures.find((f) => f.kind === kind && f.remaining > 0);
      if (!failure) return null;
      failure.remaining -= 1;
      this.failures = this.failures.filter((f) => f.remaining > 0);
      return failure;
    },

    // An armed cut refuses the first PATCH that continues an upload past its first chunk.
    takeCut(method, uploadOffset) {
      if (!this.cut || method !== 'PATCH' || !(Number(uploadOffset) > 0)) return null;
      const cut = this.cut;
      this.cut = null;
      return cut;
    },

    // An armed hold keeps the next request of its kind waiting, unanswered, until released;
    // it then goes on as any other (an injected failure included).
    async holdIfArmed(kind, method, path) {
      const hold = this.holds.find((h) => h.kind === kind && !h.waiting);
      if (!hold) return;
      await new Promise((release) => {
        hold.waiting = { method, path, release };
      });
    },

    releaseHolds() {
      const holds = this.holds;
      this.holds = [];
      for (const hold of holds) hold.waiting?.release();
    },

    record(entry) {
      this.requests.push(entry);
      if (this.requests.length > requestLogLimit) this.requests.shift();
    },
  };
}

// A deleted photo as the report lists it: an uploaded file's path, a photo's path without
// extension, or the three report fields themselves.
function deletionEntry(item) {
  if (item && typeof item === 'object') {
    const { album, path, filename } = item;
    if ([album, path, filename].every((v) => typeof v === 'string')) return { album, path, filename };
    throw new HttpError(400, 'A photo object needs album, path and filename texts.');
  }
  if (!isSafeRelpath(item)) throw new HttpError(400, 'photos holds a path that is not relative.');
  const rel = photoRel(item).replace(/\.(jpe?g)$/i, '');
  const segments = rel.split('/');
  const filename = `${segments[segments.length - 1]}.jpg`;
  return { album: segments.length > 1 ? segments[0] : 'Photos', path: `${rel}.jpg`, filename };
}

const positiveCount = (value, fallback) => {
  if (value === undefined) return fallback;
  if (!Number.isInteger(value) || value < 1) throw new HttpError(400, 'count must be 1 or more.');
  return value;
};

const httpStatus = (value, fallback) => {
  if (value === undefined) return fallback;
  if (value !== 0 && !(Number.isInteger(value) && value >= 400 && value <= 599)) {
    throw new HttpError(400, 'status must be 0 (drop the connection) or 400 to 599.');
  }
  return value;
};

export function testRoutes(controls, tus) {
  return [
    {
      method: 'POST',
      path: `${testPrefix}/reset`,
      handle({ store }) {
        store.reset();
        controls.failures = [];
        controls.cut = null;
        controls.releaseHolds();
        controls.requests = [];
        return { ok: true };
      },
    },
    {
      method: 'POST',
      path: `${testPrefix}/account`,
      async handle({ req, store }) {
        const body = await readJsonObject(req);
        const changes = {};
        if (body.active !== undefined) {
          if (typeof body.active !== 'boolean') throw new HttpError(400, 'active must be true or false.');
          changes.active = body.active;
        }
        for (const key of ['maxEvents', 'maxPhotosPerEvent']) {
          if (body[key] === undefined) continue;
          if (!Number.isInteger(body[key]) || body[key] < 0) {
            throw new HttpError(400, `${key} must be a whole number of 0 or more.`);
          }
          changes[key] = body[key];
        }
        for (const key of ['studioName', 'slug']) {
          if (body[key] === undefined) continue;
          if (typeof body[key] !== 'string') throw new HttpError(400, `${key} must be a text.`);
          changes[key] = body[key];
        }
        return store.updateAccount(changes);
      },
    },
    {
      method: 'POST',
      path: `${testPrefix}/events/:slug/client-deletions`,
      async handle({ req, store, params }) {
        const event = store.events.find((e) => e.eventSlug === params.slug);
        if (!event) throw new HttpError(404, 'Event not found.');
        const body = await readJsonObject(req);
        if (!Array.isArray(body.photos)) throw new HttpError(400, 'photos must be a list.');
        const status = body.status ?? 'submitted';
        if (!['open', 'submitted', 'files_moved'].includes(status)) {
          throw new HttpError(400, 'status must be "open", "submitted" or "files_moved".');
        }
        const deletions = body.photos.map(deletionEntry);
        store.changeEvent(event, { deletions, status, hasReport: status !== 'open' });
        return { event: store.publicEvent(event), deletions };
      },
    },
    {
      method: 'GET',
      path: `${testPrefix}/uploads`,
      handle({ store, url }) {
        const only = url.searchParams.get('event');
        const uploads = [];
        for (const [event, files] of Object.entries(store.files)) {
          if (only !== null && event !== only) continue;
          for (const [relpath, info] of Object.entries(files)) uploads.push({ event, relpath, ...info });
        }
        return { uploads };
      },
    },
    {
      method: 'GET',
      path: `${testPrefix}/uploads/content`,
      handle({ res, store, url }) {
        const file = store.readFile(url.searchParams.get('event') ?? '', url.searchParams.get('relpath') ?? '');
        if (!file) throw new HttpError(404, 'No such upload.');
        send(res, 200, file.bytes, { 'Content-Type': 'application/octet-stream' });
      },
    },
    {
      method: 'GET',
      path: `${testPrefix}/tus-uploads`,
      handle: async () => ({ uploads: await tus.pendingUploads() }),
    },
    {
      method: 'GET',
      path: `${testPrefix}/requests`,
      handle: () => ({ requests: controls.requests }),
    },
    {
      method: 'DELETE',
      path: `${testPrefix}/requests`,
      handle() {
        controls.requests = [];
        return { ok: true };
      },
    },
    {
      method: 'POST',
      path: `${testPrefix}/fail`,
      async handle({ req }) {
        const body = await readJsonObject(req);
        if (typeof body.kind !== 'string' || body.kind === '') throw new HttpError(400, 'kind is required.');
        if (body.error !== undefined && typeof body.error !== 'string') {
          throw new HttpError(400, 'error must be a text.');
        }
        if (body.body !== undefined && typeof body.body !== 'string') {
          throw new HttpError(400, 'body must be a text.');
        }
        const failure = {
          kind: body.kind,
          remaining: positiveCount(body.count, 1),
          status: httpStatus(body.status, 500),
          error: body.error,
          body: body.body,
        };
        controls.failures.push(failure);
        return { ok: true };
      },
    },
    {
      method: 'DELETE',
      path: `${testPrefix}/fail`,
      handle() {
        controls.failures = [];
        controls.cut = null;
        return { ok: true };
      },
    },
    {
      method: 'POST',
      path: `${testPrefix}/hold`,
      async handle({ req }) {
        const body = await readJsonObject(req);
        if (typeof body.kind !== 'string' || body.kind === '') throw new HttpError(400, 'kind is required.');
        controls.holds.push({ kind: body.kind, waiting: null });
        return { ok: true };
      },
    },
    {
      method: 'GET',
      path: `${testPrefix}/hold`,
      handle: () => ({
        held: controls.holds.filter((h) => h.waiting).map((h) => ({ kind: h.kind, method: h.waiting.method, path: h.waiting.path })),
      }),
    },
    {
      method: 'DELETE',
      path: `${testPrefix}/hold`,
      handle() {
        controls.releaseHolds();
        return { ok: true };
      },
    },
    {
      method: 'POST',
      path: `${testPrefix}/cut-after-first-chunk`,
      async handle({ req }) {
        const body = await readJsonObject(req);
        controls.cut = { status: httpStatus(body.status, 400) };
        return { ok: true };
      },
    },
    {
      method: 'GET',
      path: `${testPrefix}/device-info`,
      handle: ({ store }) => ({ deviceInfo: store.lastDeviceInfo }),
    },
  ];
}
