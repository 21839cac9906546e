// read_bytes and write_bytes of random bytes in the real web view: how long the page waits for
// the answer, how long a call made just after it (the application's version) waits for the
// window's thread, and the peak memory of the program and of its page process meanwhile.
// Each case is "read:MiB", "write:MiB" or "raw:MiB" (write_bytes given the bytes themselves as
// its body, which every command refuses); the clock starts once the page has handed the call
// over (for a write, after its own JSON.stringify of the array).
// Run (display and session bus needed):
//   flock /tmp/velmora-port3000.lock bash scripts/with-session node e2e/bench/byte-commands.mjs [read:16 write:16 ...]
// VELMORA_PROGRAM picks another build, for a figure before a change.
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp } from '../lib/index.mjs';
import { peakMemoryDuring, programProcesses } from './processMemory.mjs';

const cases = process.argv.length > 2 ? process.argv.slice(2) : ['read:1', 'read:16', 'read:48', 'write:1', 'write:16'];

const CALL = `
  const [command, kind, file, mib, done] = arguments;
  const shell = window.velmoraShell;
  let args = { path: file };
  if (kind !== 'read') {
    // Random-looking bytes (about 3.6 characters a byte), as a WebP file or a PDF gives.
    const bytes = new Uint8Array(mib * 1048576);
    for (let i = 0, x = 1; i < bytes.length; i += 1) {
      x = (Math.imul(x, 1103515245) + 12345) >>> 0;
      bytes[i] = x >>> 24;
    }
    args = kind === 'raw' ? bytes : { path: file, bytes: Array.from(bytes) };
  }
  let versionMs = null;
  let started;
  const call = shell.invokeBytes(command, args).then(
    (value) => ({ ok: true, size: value && value.length !== undefined ? value.length : null }),
    (failure) => ({ ok: false, error: String(failure) }));
  started = performance.now();
  shell.invoke('plugin:app|version', {}).then(() => { versionMs = performance.now() - started; });
  call.then((result) => {
    result.answeredMs = performance.now() - started;
    // The version's answer, if it came after the call's, is delivered right behind it.
    setTimeout(() => done({ ...result, versionMs }), 0);
  });`;

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-byte-commands-'));
const app = await startApp({ name: 'bench-byte-commands' });
try {
  await app.driver.manage().setTimeouts({ script: 600000 });
  const { program, page } = programProcesses(app);
  for (const spec of cases) {
    const [kind, amount] = spec.split(':');
    const mib = Number(amount);
    const command = kind === 'read' ? 'read_bytes' : 'write_bytes';
    const file = path.join(work, `${kind}-${mib}.bin`);
    if (command === 'read_bytes') {
      const out = fs.openSync(file, 'w');
      for (let i = 0; i < mib; i += 1) fs.writeSync(out, crypto.randomBytes(1048576));
      fs.closeSync(out);
    }
    await new Promise((resolve) => setTimeout(resolve, 2000));
    const { base, peak, result } = await peakMemoryDuring({ program, page }, () => app.driver.executeAsyncScript(CALL, command, kind, file, mib));
    const written = command === 'write_bytes' && fs.existsSync(file) ? fs.statSync(file).size : null;
    fs.rmSync(file, { force: true });
    const answer = result.ok
      ? command === 'read_bytes' ? `${result.size} bytes` : `written ${written} bytes`
      : `failed: ${result.error.replace(file, '<file>')}`;
    console.log(
      `${kind === 'raw' ? 'write_bytes (raw body)' : command} ${String(mib).padStart(4)} MiB: answered after ${(result.answeredMs / 1000).toFixed(2)} s (${answer}); ` +
        `version answered ${result.versionMs === null ? 'only behind the answer' : `after ${(result.versionMs / 1000).toFixed(3)} s`}; ` +
        `peak RSS program ${peak.program.toFixed(0)} MB (+${(peak.program - base.program).toFixed(0)}), ` +
        `page ${peak.page.toFixed(0)} MB (+${(peak.page - base.page).toFixed(0)})`,
    );
  }
} finally {
  await app.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
