// Test doubles for the services: the real toast bus, base-URL store and URL builders stay,
// everything that would reach the network, the host or the shell is replaced.
// Use in a test file:
//   vi.mock('../services/index.js', async (original) =>
//     (await import('./testServices.js')).servicesDouble(original));
import { vi } from 'vitest';

export const testPublicBaseUrl = 'https://photos.example.test';

const sessionDefaults = {
  restoreSession: async () => null,
  signIn: async () => {
    throw new Error('signIn not prepared by this test');
  },
  signOut: async () => {},
  collectDeviceInfo: async () => ({ hostname: '', platform: 'linux', tz: 'UTC', appVersion: '2.0.0' }),
  appVersionOrEmpty: async () => '2.0.0',
  openExternal: async () => {},
};

export const studio = { studioName: 'Lumen Studio', slug: 'lumen', maxEvents: 10, maxPhotosPerEvent: 800 };

const apiDefaults = {
  me: async () => ({ photographer: studio, eventCount: 3 }),
  listEvents: async () => ({ events: [] }),
  adRandom: async () => undefined,
  contact: async () => ({}),
  publicContact: async () => ({}),
  deviceInfo: async () => ({}),
  appVersion: async () => ({ version: '', url: '', notes: '' }),
  login: async () => {
    throw new Error('login not prepared by this test');
  },
};

export async function servicesDouble(importOriginal) {
  const real = await importOriginal();
  const doubles = Object.fromEntries(Object.keys(sessionDefaults).map((name) => [name, vi.fn()]));
  return { ...real, ...doubles, publicBaseUrl: testPublicBaseUrl };
}

export function notFound() {
  return new Response('', { status: 404 });
}

// Puts every double back to its default answer, empties web storage and the token, and
// points the client at `baseUrl` (the fallback address when not given).
export function resetServices(services, { baseUrl } = {}) {
  for (const [name, impl] of Object.entries(sessionDefaults)) {
    services[name].mockReset();
    services[name].mockImplementation(impl);
  }
  for (const [name, impl] of Object.entries(apiDefaults)) {
    const spy = vi.isMockFunction(services.api[name]) ? services.api[name] : vi.spyOn(services.api, name);
    spy.mockReset();
    spy.mockImplementation(impl);
  }
  window.localStorage.clear();
  services.setToken(null);
  services.apiConfig.baseUrl = baseUrl ?? services.fallbackBaseUrl;
  vi.stubGlobal('fetch', vi.fn(async () => notFound()));
  let nextObjectUrl = 0;
  URL.createObjectURL = vi.fn(() => `blob:test/${++nextObjectUrl}`);
  URL.revokeObjectURL = vi.fn();
}

// A promise with its settle functions, for answers a test releases when it chooses.
export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
