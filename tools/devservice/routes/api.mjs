// The JSON requests of the front end's API client.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { HttpError } from '../store.mjs';
import { readJsonObject } from '../http.mjs';
import { eventPatch, newEvent } from './validate.mjs';

const defaultContact = {
  email: 'support@velmora.test',
  phone: '5550100',
  note: 'Local development service.',
};
const defaultAppVersion = { version: '2.0.0', url: '', notes: '' };

// Read at every request, so a test or a developer can change them while the service runs.
function readDataJson(store, name, fallback) {
  try {
    return JSON.parse(fs.readFileSync(path.join(store.dataDir, name), 'utf8'));
  } catch {
    return fallback;
  }
}

function pickAd(store) {
  const ads = readDataJson(store, 'ads.json', []);
  const usable = Array.isArray(ads) ? ads.filter((ad) => ad && typeof ad.imageUrl === 'string') : [];
  return usable.length > 0 ? usable[crypto.randomInt(usable.length)] : null;
}

const mustBeSelection = (event) => {
  if (event.mode !== 'selection') throw new HttpError(409, 'This is a sharing gallery.');
};

export const apiRoutes = [
  {
    method: 'POST',
    path: '/api/auth/login',
    kind: 'login',
    public: true,
    async handle({ req, store }) {
      const body = await readJsonObject(req);
      if (typeof body.email !== 'string' || typeof body.password !== 'string') {
        throw new HttpError(400, 'Email and password are required.');
      }
      const token = store.signIn(body.email, body.password);
      return { token, photographer: store.photographer() };
    },
  },
  {
    method: 'GET',
    path: '/api/auth/me',
    kind: 'me',
    handle: ({ store, account }) => ({
      photographer: store.photographer(),
      eventCount: store.ownEvents(account).length,
    }),
  },
  {
    method: 'GET',
    path: '/api/events',
    kind: 'events',
    handle: ({ store, account }) => ({
      events: store.ownEvents(account).map((event) => store.publicEvent(event)),
    }),
  },
  {
    method: 'POST',
    path: '/api/events',
    kind: 'create-event',
    async handle({ req, store, account }) {
      const fields = newEvent(await readJsonObject(req));
      const event = store.createEvent(account, fields);
      return { status: 201, body: { event: store.publicEvent(event) } };
    },
  },
  {
    method: 'GET',
    path: '/api/events/:slug',
    kind: 'event',
    handle: ({ store, account, params }) => ({
      event: store.publicEvent(store.findEvent(account, params.slug)),
    }),
  },
  {
    method: 'PATCH',
    path: '/api/events/:slug',
    kind: 'update-event',
    async handle({ req, store, account, params }) {
      const event = store.findEvent(account, params.slug);
      const changes = eventPatch(await readJsonObject(req));
      return { event: store.publicEvent(store.changeEvent(event, changes)) };
    },
  },
  {
    method: 'DELETE',
    path: '/api/events/:slug',
    kind: 'delete-event',
    handle({ store, account, params }) {
      store.deleteEvent(store.findEvent(account, params.slug));
      return { ok: true };
    },
  },
  {
    method: 'POST',
    path: '/api/events/:slug/finalize',
    kind: 'finalize',
    handle({ store, account, params }) {
      const event = store.findEvent(account, params.slug);
      store.changeEvent(event, { finalized: true, finalizedAt: new Date().toISOString() });
      return { event: store.publicEvent(event) };
    },
  },
  {
    method: 'POST',
    path: '/api/events/:slug/reopen',
    kind: 'reopen',
    handle({ store, account, params }) {
      const event = store.findEvent(account, params.slug);
      mustBeSelection(event);
      if (event.status !== 'submitted') {
        throw new HttpError(409, 'Only a submitted gallery can be reopened.');
      }
      store.changeEvent(event, { status: 'open', hasReport: false });
      return { event: store.publicEvent(event) };
    },
  },
  {
    method: 'POST',
    path: '/api/events/:slug/convert-sharing',
    kind: 'convert-sharing',
    handle({ store, account, params }) {
      const event = store.findEvent(account, params.slug);
      if (event.mode === 'sharing') throw new HttpError(409, 'This is already a sharing gallery.');
      store.changeEvent(event, { mode: 'sharing' });
      return { event: store.publicEvent(event) };
    },
  },
  {
    method: 'POST',
    path: '/api/events/:slug/convert-selection',
    kind: 'convert-selection',
    handle({ store, account, params }) {
      const event = store.findEvent(account, params.slug);
      if (event.mode === 'selection') {
        throw new HttpError(409, 'This is already a selection gallery.');
      }
      store.changeEvent(event, { mode: 'selection', status: 'open', hasReport: false });
      return { event: store.publicEvent(event) };
    },
  },
  {
    method: 'POST',
    path: '/api/device-info',
    kind: 'device-info',
    async handle({ req, store }) {
      const body = await readJsonObject(req);
      const info = {};
      for (const key of ['hostname', 'platform', 'tz', 'appVersion']) {
        if (body[key] !== undefined && typeof body[key] !== 'string') {
          throw new HttpError(400, `${key} must be a text.`);
        }
        info[key] = String(body[key] ?? '').slice(0, 200);
      }
      store.lastDeviceInfo = info;
      return { ok: true };
    },
  },
  {
    method: 'GET',
    path: '/api/ads/random',
    kind: 'ads',
    handle: ({ store }) => ({ ad: pickAd(store) }),
  },
  {
    method: 'GET',
    path: '/api/contact',
    kind: 'contact',
    handle: ({ store }) => readDataJson(store, 'contact.json', defaultContact),
  },
  {
    method: 'GET',
    path: '/api/public/contact',
    kind: 'public-contact',
    public: true,
    handle: ({ store }) => readDataJson(store, 'contact.json', defaultContact),
  },
  {
    method: 'GET',
    path: '/api/app-version',
    kind: 'app-version',
    public: true,
    handle: ({ store }) => readDataJson(store, 'app-version.json', defaultAppVersion),
  },
];
