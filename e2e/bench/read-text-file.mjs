// The file service's read_text_file of files of NUL bytes (six characters of answer a byte), in
// the real web view: how long the page waits for the answer, how long a call made just after it
// (the application's version) waits for the window's thread, and the peak memory of the program
// and of its page process while the read runs.
// Run (display and session bus needed):
//   flock /tmp/velmora-port3000.lock bash scripts/with-session node e2e/bench/read-text-file.mjs [MiB ...]
// VELMORA_PROGRAM picks another build, for a figure before a change.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp } from '../lib/index.mjs';
import { peakMemoryDuring, programProcesses } from './processMemory.mjs';

const sizes = process.argv.length > 2 ? process.argv.slice(2).map(Number) : [8, 32, 128];

const READ = `
  const [file, done] = arguments;
  const shell = window.velmoraShell;
  const started = performance.now();
  let versionMs = null;
  const read = shell.invoke('plugin:fs|read_text_file', { path: file }).then(
    (text) => ({ ok: true, length: text.length }),
    (failure) => ({ ok: false, error: String(failure) }));
  shell.invoke('plugin:app|version', {}).then(() => { versionMs = performance.now() - started; });
  read.then((result) => {
    result.answeredMs = performance.now() - started;
    // The version's answer, if it came after the read's, is delivered right behind it.
    setTimeout(() => done({ ...result, versionMs }), 0);
  });`;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-read-text-'));
const app = await startApp({ name: 'bench-read-text-file' });
try {
  await app.driver.manage().setTimeouts({ script: 600000 });
  const { program, page } = programProcesses(app);
  for (const mib of sizes) {
    const file = path.join(work, `zeros-${mib}.bin`);
    fs.writeFileSync(file, Buffer.alloc(mib * 1024 * 1024));
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const { base, peak, result } = await peakMemoryDuring({ program, page }, () => app.driver.executeAsyncScript(READ, file));
    fs.rmSync(file);
    const answer = result.ok ? `${result.length} characters` : `failed: ${result.error.replace(file, '<file>')}`;
    console.log(
      `read_text_file ${String(mib).padStart(4)} MiB: answered after ${(result.answeredMs / 1000).toFixed(2)} s (${answer}); ` +
        `version answered after ${(result.versionMs / 1000).toFixed(2)} s; ` +
        `peak RSS program ${peak.program.toFixed(0)} MB (+${(peak.program - base.program).toFixed(0)}), ` +
        `page ${peak.page.toFixed(0)} MB (+${(peak.page - base.page).toFixed(0)})`,
    );
  }
} finally {
  await app.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
