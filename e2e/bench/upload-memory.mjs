// Memory of the program's processes over long uploads through the real program: New Event
// runs of 2,000 photos by default (4,001 files: a 15 KB thumbnail and a 200 KB view each, plus
// "_dims.json") to the local service. Samples the program, its page process (WebKitWebProcess)
// and its network process (WebKitNetworkProcess) before each run, every 500 photos prepared and
// every 500 files uploaded, at the end of each run and after a rest; counts the resume records
// left in web storage; prints how much each process grew per 1,000 files uploaded, measured
// from the 500th file (after the compression phase's garbage has gone) to the run's end.
//   --compress   the job makes every file (tiny photos) instead of keeping a filled temp folder
//   --events N   N events one after another in the same program (default 1)
// Run (display and session bus needed; it takes 127.0.0.1:3000):
//   flock /tmp/velmora-e2e.lock bash scripts/with-session node e2e/bench/upload-memory.mjs [photos] [--compress] [--events N]
// VELMORA_PROGRAM picks another build, for a figure before a change.
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { startApp, startDevService } from '../lib/index.mjs';
import { memoryOf, programProcesses } from './processMemory.mjs';
import { makeOriginals, screenHelpers } from '../tests/events-fixtures.mjs';

const { values: options, positionals } = parseArgs({
  allowPositionals: true,
  options: { compress: { type: 'boolean', default: false }, events: { type: 'string', default: '1' } },
});
const photos = Number(positionals[0] ?? 2000);
const events = Number(options.events);
const sampleEvery = 500;
const restMs = 20000;
const TEMP = '__brindle_temp';

const RECORDS = `return Object.keys(localStorage).filter((k) => k.startsWith('tus::')).length;`;
const PHASES = { 'Preparing (compressing to WebP)…': 'prepared', 'Uploading to server…': 'uploaded' };

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-upload-memory-'));
const originals = path.join(work, 'Memory Wedding');
const rels = makeOriginals(originals, { Ceremony: photos / 2, Party: photos / 2 }, { width: 16, height: 16 });
// A temp folder the job keeps whole; a finished run removes it, so it is filled before each run.
function fillTempFolder() {
  for (const rel of rels) {
    for (const [suffix, size] of [['_thumb.webp', 15 * 1024], ['_view.webp', 200 * 1024]]) {
      const file = path.join(originals, TEMP, ...`${rel}${suffix}`.split('/'));
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, crypto.randomBytes(size));
    }
  }
}
const files = photos * 2 + 1;

const serviceData = path.join(work, 'service');
fs.mkdirSync(serviceData);
const service = await startDevService({
  name: 'bench-memory-devservice',
  dataDir: serviceData,
  env: { DEVSERVICE_MAX_PHOTOS: String(photos), DEVSERVICE_MAX_EVENTS: String(events + 1) },
});
const app = await startApp({ name: 'bench-upload-memory' });
try {
  const ui = screenHelpers(app);
  const processes = programProcesses(app);
  const sample = (what, count = '') => {
    const memory = Object.fromEntries(Object.entries(processes).map(([role, pid]) => [role, memoryOf(pid)]));
    const line = Object.entries(memory)
      .map(([role, m]) => `${role} ${m.rss.toFixed(0)}/${m.dirty.toFixed(0)}`)
      .join(', ');
    console.log(`${what.padEnd(20)} ${String(count).padStart(5)}  RSS/private dirty MB: ${line}`);
    return memory;
  };
  const growth = [];

  await ui.signIn();
  for (let event = 1; event <= events; event += 1) {
    if (event > 1) await ui.click('← Dashboard');
    if (!options.compress) fillTempFolder();
    await ui.click('+ New Event');
    await ui.fillAndChooseFolder(`Memory Wedding ${event}`, originals, `${photos} photos across 2 album(s)`);
    sample(`event ${event}: before`);
    await ui.click(options.compress ? 'Start upload' : 'Resume upload');
    const next = { prepared: 0, uploaded: 0 };
    let from = null;
    const deadline = Date.now() + 30 * 60000;
    for (;;) {
      const now = await ui.pageState();
      if (now.error) throw new Error(`the run failed: ${now.error}`);
      if (now.detail) break;
      const phase = PHASES[now.progress?.heading];
      const done = Number(/^(\d+) \//.exec(now.progress?.line ?? '')?.[1]);
      if (phase && done >= next[phase]) {
        const memory = sample(phase, done);
        if (phase === 'uploaded' && done >= sampleEvery && !from) from = { done, memory };
        next[phase] = (Math.floor(done / sampleEvery) + 1) * sampleEvery;
      }
      if (Date.now() > deadline) throw new Error('the run did not end within thirty minutes');
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    const end = sample(`event ${event}: done`, files);
    if (from) growth.push({ event, from, end });
  }
  await new Promise((resolve) => setTimeout(resolve, restMs));
  sample(`rested ${restMs / 1000} s`);

  for (const { event, from, end } of growth) {
    const perThousand = (role) =>
      (((end[role].rss - from.memory[role].rss) / (files - from.done)) * 1000).toFixed(1);
    console.log(
      `event ${event}, files ${from.done}..${files}: RSS growth per 1,000 files uploaded: ` +
        Object.keys(processes).map((role) => `${role} ${perThousand(role)} MB`).join(', '),
    );
  }
  console.log(`resume records left in web storage: ${await app.driver.executeScript(RECORDS)}`);
} finally {
  await app.stop();
  await service?.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
