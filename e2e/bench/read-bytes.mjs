// How long the page waits for a file through readBytes, in the real web view: 200 KB and
// 7.8 MB of WebP-like (random) bytes, plus an empty file for the bridge's own round trip.
// Prints the median of each part: the call until the shell's promise settles (host, WebKit's
// reply, the page's unwrapping) and the conversion into the Uint8Array that readBytes gives.
// Run (display and session bus needed): bash scripts/with-session node e2e/bench/read-bytes.mjs
// VELMORA_PROGRAM picks another build, for a figure before a change.
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp } from '../lib/index.mjs';

const sizes = [
  ['empty', 0, 40],
  ['200 KB', 200 * 1024, 100],
  ['7.8 MB', 7.8 * 1000 * 1000, 8],
];

// In the page: readBytes' own steps, timed; `invokeBytes` where the shell has it (the
// Uint8Array comes as it is), else `invoke` and the conversion of the array of numbers.
const MEASURE = `
  const [file, runs, done] = arguments;
  (async () => {
    const shell = window.velmoraShell;
    const call = typeof shell.invokeBytes === 'function' ? shell.invokeBytes : shell.invoke;
    const samples = [];
    for (let i = 0; i < runs; i += 1) {
      const started = performance.now();
      const answer = await call('read_bytes', { path: file });
      const answered = performance.now();
      const bytes = answer instanceof Uint8Array ? answer : Uint8Array.from(answer);
      const converted = performance.now();
      samples.push({ call: answered - started, convert: converted - answered, total: converted - started, size: bytes.length });
    }
    return { samples, path: typeof shell.invokeBytes === 'function' ? 'invokeBytes' : 'invoke + Uint8Array.from' };
  })().then(done, (e) => done({ error: String(e) }));`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-read-bytes-'));
const app = await startApp({ name: 'bench-read-bytes' });
try {
  for (const [label, size, runs] of sizes) {
    const file = path.join(work, `${label.replace(/\W+/g, '')}.webp`);
    fs.writeFileSync(file, crypto.randomBytes(Math.round(size)));
    const result = await app.driver.executeAsyncScript(MEASURE, file, runs);
    if (result.error) throw new Error(result.error);
    if (result.samples.some((s) => s.size !== Math.round(size))) throw new Error('wrong size read');
    // The page's clock is coarse (whole milliseconds), so the mean says more than the median.
    const m = (key) => median(result.samples.map((s) => s[key])).toFixed(1);
    const mean = (key) => (result.samples.reduce((sum, s) => sum + s[key], 0) / runs).toFixed(1);
    console.log(
      `readBytes ${label.padEnd(7)} (${result.path}): total ${m('total')} ms (mean ${mean('total')}) = ` +
        `call ${m('call')} ms + conversion ${m('convert')} ms (median of ${runs})`,
    );
  }
} finally {
  await app.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
