// The page's script heap over thousands of uploads: uploadTempFiles with the web view's build
// of the upload library, in jsdom (its XHR and web storage), against the local service, one
// call for the whole list as the New Event flow makes it. Every 1,000 files it collects garbage
// twice and prints the heap still in use and the web storage keys; at the end the growth per
// 1,000 files and the resume records left. Thumbnail-sized and view-sized files alternate.
// Run: node --expose-gc web/bench/uploader-heap.js [files]   (default 4000)
import crypto from 'node:crypto';
import fs from 'node:fs';
import { register } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import v8 from 'node:v8';

if (typeof globalThis.gc !== 'function') throw new Error('run with node --expose-gc');
const count = Number(process.argv[2] ?? 4000);
const web = path.resolve(import.meta.dirname, '..');

// The browser build, as the page gets it (the package's "browser" field).
const browserBuild = pathToFileURL(path.join(web, 'node_modules/tus-js-client/lib.esm/browser/index.js')).href;
register(
  `data:text/javascript,${encodeURIComponent(
    `export function resolve(s, c, next) { return next(s === 'tus-js-client' ? ${JSON.stringify(browserBuild)} : s, c); }`,
  )}`,
);

const { JSDOM } = await import('jsdom');
const dom = new JSDOM('<!doctype html>', { url: 'http://127.0.0.1/' });
for (const name of ['window', 'document', 'navigator', 'localStorage', 'XMLHttpRequest', 'Blob']) {
  Object.defineProperty(globalThis, name, {
    value: name === 'window' ? dom.window : dom.window[name],
    configurable: true,
    writable: true,
  });
}
// The shell's bridge for read_bytes alone, answering with the file's bytes as the shell does.
window.velmoraShell = {
  invoke: async (name) => {
    throw `Command ${name} not found`;
  },
  invokeBytes: async (name, args) => new Uint8Array(fs.readFileSync(args.path)),
};

const { setBaseUrl, setToken } = await import('../services/api.js');
const { tempFolderName, uploadTempFiles } = await import('../services/uploader.js');
const { startDevService } = await import('../services/test-support/devservice.js');

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-uploader-heap-'));
const relpaths = [];
for (let i = 0; i < count; i += 1) {
  const relpath = `A/IMG_${i >> 1}_${i % 2 ? 'view' : 'thumb'}.webp`;
  const file = path.join(folder, tempFolderName, ...relpath.split('/'));
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, crypto.randomBytes(i % 2 ? 200 * 1024 : 15 * 1024));
  relpaths.push(relpath);
}

const heapInUse = () => {
  globalThis.gc();
  globalThis.gc();
  return v8.getHeapStatistics().used_heap_size / 1048576;
};
const resumeRecords = () => Object.keys(localStorage).filter((key) => key.startsWith('tus::')).length;

const service = await startDevService();
try {
  const token = await service.signIn();
  await service.createEvent(token, 'heap');
  setBaseUrl(service.url);
  setToken(token);
  const samples = [{ done: 0, heap: heapInUse() }];
  console.log(`before:      heap in use ${samples[0].heap.toFixed(1)} MB`);
  const started = performance.now();
  await uploadTempFiles(folder, relpaths, 'heap', {
    onProgress: ({ done }) => {
      if (done % 1000 !== 0) return;
      const heap = heapInUse();
      samples.push({ done, heap });
      console.log(`${String(done).padStart(5)} files: heap in use ${heap.toFixed(1)} MB, web storage keys ${localStorage.length}`);
    },
  });
  const seconds = (performance.now() - started) / 1000;
  const [first, last] = [samples[1] ?? samples[0], samples[samples.length - 1]];
  const perThousand = last.done > first.done ? ((last.heap - first.heap) / (last.done - first.done)) * 1000 : 0;
  console.log(
    `${count} files in ${seconds.toFixed(0)} s; heap growth from ${first.done} to ${last.done} files: ` +
      `${perThousand.toFixed(2)} MB per 1,000 files; resume records left: ${resumeRecords()}`,
  );
} finally {
  await service.stop();
  fs.rmSync(folder, { recursive: true, force: true });
}
