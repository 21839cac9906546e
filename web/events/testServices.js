// Test support: a stand-in for '../services/index.js' at the wrapper boundary. Every call is
// written to `journal` as [name, ...args] so tests can check the order of the flow.
import { vi } from 'vitest';

export function createServiceFakes() {
  const journal = [];
  const progressListeners = new Set();
  const note = (name) => (...args) => {
    journal.push([name, ...args]);
  };
  const fakes = {
    journal,
    progressListeners,
    // Sends a "compress-progress" payload to every registered listener, like the host does.
    emitProgress(payload) {
      for (const listener of [...progressListeners]) listener(payload);
    },
    api: {
      getEvent: vi.fn(),
      createEvent: vi.fn(),
      updateEvent: vi.fn(),
      deleteEvent: vi.fn(),
      finalize: vi.fn(),
      reopen: vi.fn(),
      convertToSharing: vi.fn(),
      convertToSelection: vi.fn(),
      reportUrl: vi.fn(),
    },
    authHeaders: vi.fn(),
    getBaseUrl: vi.fn(),
    scanAlbums: vi.fn(),
    compressEvent: vi.fn(),
    compressCover: vi.fn(),
    compressCoverTemp: vi.fn(),
    deleteTemp: vi.fn(),
    debugLog: vi.fn(),
    onCompressProgress: vi.fn(),
    uploadTempFiles: vi.fn(),
    pickFolder: vi.fn(),
    pickBannerImage: vi.fn(),
    saveBytesAs: vi.fn(),
    confirmAction: vi.fn(),
    openExternal: vi.fn(),
    slugify: vi.fn(),
    generatePassword: vi.fn(),
    toast: { error: vi.fn(), success: vi.fn(), info: vi.fn() },
  };

  // Happy-path behaviour; tests override single calls with mockImplementation(Once).
  fakes.reset = () => {
    journal.length = 0;
    progressListeners.clear();
    const all = [
      ...Object.values(fakes.api),
      ...Object.values(fakes.toast),
      fakes.authHeaders, fakes.getBaseUrl, fakes.scanAlbums, fakes.compressEvent, fakes.compressCover,
      fakes.compressCoverTemp, fakes.deleteTemp, fakes.debugLog, fakes.onCompressProgress,
      fakes.uploadTempFiles, fakes.pickFolder, fakes.pickBannerImage, fakes.saveBytesAs,
      fakes.confirmAction, fakes.openExternal, fakes.slugify, fakes.generatePassword,
    ];
    all.forEach((fn) => fn.mockReset());

    const api = fakes.api;
    api.getEvent.mockImplementation(async (slug) => {
      note('getEvent')(slug);
      throw new Error('Event not found');
    });
    for (const name of ['createEvent', 'updateEvent', 'deleteEvent', 'finalize', 'reopen', 'convertToSharing', 'convertToSelection']) {
      api[name].mockImplementation(async (...args) => {
        note(name)(...args);
        return {};
      });
    }
    api.reportUrl.mockImplementation((slug, ext) => `http://127.0.0.1:3000/api/events/${slug}/report.${ext}`);
    fakes.authHeaders.mockImplementation(() => ({ Authorization: 'Bearer tok' }));
    fakes.getBaseUrl.mockImplementation(() => 'http://127.0.0.1:3000');
    fakes.scanAlbums.mockImplementation(async () => ({ albums: [], total: 0, has_temp: false, conflicts: [] }));
    fakes.onCompressProgress.mockImplementation(async (callback) => {
      note('listen')();
      progressListeners.add(callback);
      return async () => {
        note('unlisten')();
        progressListeners.delete(callback);
      };
    });
    fakes.compressEvent.mockImplementation(async (folder, presets) => {
      note('compressEvent')(folder, presets);
      return { relpaths: ['A/p_thumb.webp', 'A/p_view.webp', '_dims.json'], total: 1 };
    });
    fakes.compressCover.mockImplementation(async (folder, src) => {
      note('compressCover')(folder, src);
      return 'cover.webp';
    });
    fakes.compressCoverTemp.mockImplementation(async (src) => {
      note('compressCoverTemp')(src);
      return '/tmp/brindle_cover_1';
    });
    fakes.deleteTemp.mockImplementation(async (folder) => {
      note('deleteTemp')(folder);
      return null;
    });
    fakes.debugLog.mockImplementation(async () => undefined);
    fakes.uploadTempFiles.mockImplementation(async (folder, files, slug, options) => {
      note('uploadTempFiles')(folder, [...files], slug);
      files.forEach((current, index) => options?.onProgress?.({ done: index + 1, total: files.length, current }));
    });
    fakes.pickFolder.mockImplementation(async () => null);
    fakes.pickBannerImage.mockImplementation(async () => null);
    fakes.saveBytesAs.mockImplementation(async () => null);
    fakes.confirmAction.mockImplementation(async () => true);
    fakes.openExternal.mockImplementation(async () => undefined);
    fakes.slugify.mockImplementation((title) =>
      String(title ?? '').toLowerCase().trim().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, ''),
    );
    fakes.generatePassword.mockImplementation(() => 'pw2345');
  };

  // Texts of the debug-log lines in the order they were sent, without their timestamps.
  fakes.loggedTexts = () => fakes.debugLog.mock.calls.map(([, line]) => line.slice(25));

  fakes.reset();
  return fakes;
}
