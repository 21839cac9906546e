// The screens' stand-in for '../services/index.js': every export is a vi.fn with a
// happy-path answer, and the steps of the upload flow and the event actions are written to
// `journal` as [name, ...args]. Files the page writes and reads itself live in `files`
// (path -> bytes): writeFile puts them there, readBytes answers from there and refuses any
// other path as the host refuses a missing file. Pure helpers (toast bus, base URL and token
// store, URL builders, path join, slugify) answer with the real function, so screens and
// `Toaster` still meet. Use in a test file:
//   vi.mock('../services/index.js', async (original) =>
//     (await import('../test/serviceDoubles.js')).serviceDoubles(original));
// and call resetServiceDoubles(services) before each test.
import { vi } from 'vitest';

export const testPublicBaseUrl = 'https://photos.example.test';

export const studio = { studioName: 'Lumen Studio', slug: 'lumen', maxEvents: 10, maxPhotosPerEvent: 800 };

const realPure = [
  'joinPath',
  'subscribeToasts',
  'publishToast',
  'getBaseUrl',
  'setBaseUrl',
  'setToken',
  'tusEndpoint',
  'authHeaders',
  'apiRequest',
  'readSessionFlag',
  'writeSessionFlag',
  'slugify',
];
const realApiBuilders = ['tileUrl', 'reportUrl', 'absolute'];

// Default answers. `note(name, ...args)` writes the journal.
function defaults(note, doubles) {
  const answer = (value) => async (...args) => (typeof value === 'function' ? value(...args) : value);
  const noted = (name, value) => async (...args) => {
    note(name, ...args);
    return answer(value)(...args);
  };
  return {
    scanAlbums: answer({ albums: [], total: 0, has_temp: false, conflicts: [] }),
    compressEvent: noted('compressEvent', { relpaths: ['A/p_thumb.webp', 'A/p_view.webp', '_dims.json'], total: 1 }),
    compressCover: noted('compressCover', 'cover.webp'),
    compressCoverTemp: noted('compressCoverTemp', '/tmp/brindle_cover_1'),
    deleteTemp: noted('deleteTemp', null),
    parseReport: answer([]),
    previewMove: answer({ plan: [], total_found: 0, missing: [] }),
    moveDeleted: answer((folder, entries, dryRun) => ({
      moved: 0, skipped: 0, errors: 0, dry_run: dryRun, log_path: dryRun ? null : `${folder}/move-log.txt`,
    })),
    keychainSet: answer(null),
    keychainGet: answer(null),
    keychainDelete: answer(null),
    readBytes: async (path) => {
      if (!doubles.files.has(path)) throw `read ${path}: No such file or directory (os error 2)`;
      return doubles.files.get(path);
    },
    writeBytes: answer(null),
    makeFolder: noted('makeFolder', undefined),
    writeFile: async (path, bytes) => {
      note('writeFile', path, new TextDecoder().decode(bytes));
      doubles.files.set(path, new Uint8Array(bytes));
    },
    debugLog: async () => undefined,
    onCompressProgress: async (callback) => {
      note('listen');
      doubles.progressListeners.add(callback);
      return async () => {
        note('unlisten');
        doubles.progressListeners.delete(callback);
      };
    },
    pickFolder: answer(null),
    pickReportCsv: answer(null),
    pickBannerImage: answer(null),
    saveBytesAs: answer(null),
    confirmAction: answer(true),
    openExternal: answer(undefined),
    appVersionOrEmpty: async () => '2.0.0',
    collectDeviceInfo: async () => ({ hostname: '', platform: 'linux', tz: 'UTC', appVersion: '2.0.0' }),
    restoreSession: async () => null,
    signIn: async () => {
      throw new Error('signIn not prepared by this test');
    },
    signOut: async () => {},
    uploadTempFiles: async (folder, files, slug, options) => {
      note('uploadTempFiles', folder, [...files], slug);
      files.forEach((current, index) => options?.onProgress?.({ done: index + 1, total: files.length, current }));
    },
    generatePassword: () => 'pw2345',
  };
}

function apiDefaults(note) {
  const answered = (name, answer) => async (...args) => {
    note(name, ...args);
    return answer;
  };
  return {
    login: async () => {
      throw new Error('login not prepared by this test');
    },
    me: async () => ({ photographer: studio, eventCount: 3 }),
    listEvents: async () => ({ events: [] }),
    getEvent: async (slug) => {
      note('getEvent', slug);
      throw new Error('Event not found');
    },
    createEvent: answered('createEvent', {}),
    updateEvent: answered('updateEvent', {}),
    deleteEvent: answered('deleteEvent', {}),
    finalize: answered('finalize', {}),
    reopen: answered('reopen', {}),
    convertToSharing: answered('convertToSharing', {}),
    convertToSelection: answered('convertToSelection', {}),
    deviceInfo: async () => ({}),
    adRandom: async () => undefined,
    contact: async () => ({}),
    publicContact: async () => ({}),
    appVersion: async () => ({ version: '', url: '', notes: '' }),
  };
}

export async function serviceDoubles(importOriginal) {
  const real = await importOriginal();
  const doubles = { journal: [], progressListeners: new Set(), files: new Map() };
  for (const [name, value] of Object.entries(real)) {
    if (typeof value === 'function') doubles[name] = vi.fn();
    else if (name === 'api') doubles.api = Object.fromEntries(Object.keys(value).map((key) => [key, vi.fn()]));
    else if (name === 'toast') doubles.toast = Object.fromEntries(Object.keys(value).map((key) => [key, vi.fn()]));
    else doubles[name] = value;
  }
  doubles.publicBaseUrl = testPublicBaseUrl;
  // Sends a "compress-progress" payload to every registered listener, like the host does.
  doubles.emitProgress = (payload) => {
    for (const listener of [...doubles.progressListeners]) listener(payload);
  };
  // Texts of the debug-log lines in the order they were sent, without their timestamps.
  doubles.loggedTexts = () => doubles.debugLog.mock.calls.map(([, line]) => line.slice(25));
  Object.defineProperty(doubles, 'real', { value: real });
  resetServiceDoubles(doubles);
  return doubles;
}

export function notFound() {
  return new Response('', { status: 404 });
}

// Puts every double back to its default answer, empties the journal, web storage and the
// token, and points the client at `baseUrl` (the fallback address when not given).
export function resetServiceDoubles(services, { baseUrl } = {}) {
  const { real } = services;
  services.journal.length = 0;
  services.progressListeners.clear();
  services.files.clear();
  const note = (name, ...args) => services.journal.push([name, ...args]);
  // An export without a default below (a new service) answers undefined until a test says more.
  for (const fn of [...Object.values(services), ...Object.values(services.api), ...Object.values(services.toast)]) {
    if (vi.isMockFunction(fn)) fn.mockReset();
  }
  const set = (fn, impl) => {
    fn.mockReset();
    fn.mockImplementation(impl);
  };
  for (const [name, impl] of Object.entries(defaults(note, services))) set(services[name], impl);
  for (const name of realPure) set(services[name], real[name]);
  for (const [name, impl] of Object.entries(apiDefaults(note))) set(services.api[name], impl);
  for (const name of realApiBuilders) set(services.api[name], real.api[name]);
  for (const kind of Object.keys(services.toast)) set(services.toast[kind], real.toast[kind]);

  window.localStorage.clear();
  real.setToken(null);
  real.apiConfig.baseUrl = baseUrl ?? real.fallbackBaseUrl;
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
