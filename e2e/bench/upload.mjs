// The upload of a whole event through the real program to the local service, on loopback:
// a New Event run over an originals folder whose temp folder is already filled (so the job
// keeps every photo and compresses nothing), 200 photos: a 15 KB thumbnail and a 200 KB view
// each, four of the views 8 MB, plus the job's "_dims.json": 401 files, about 74 MB.
// Prints files/s and MB/s of the upload phase, from the first "Uploading to server…" sample
// until the Event Detail screen is up (the event's finalisation included).
// Run (display and session bus needed; it takes 127.0.0.1:3000, so in a namespace of its own):
//   unshare -n bash -c 'ip link set lo up && bash scripts/with-session node e2e/bench/upload.mjs'
// VELMORA_PROGRAM picks another build, for a figure before a change.
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startApp, startDevService } from '../lib/index.mjs';
import { makeOriginals, screenHelpers } from '../tests/events-fixtures.mjs';

const photos = 200;
const bigViews = 4;
const TEMP = '__brindle_temp';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-upload-bench-'));
const originals = path.join(work, 'Bench Wedding');
const rels = makeOriginals(originals, { Ceremony: photos / 2, Party: photos / 2 }, { width: 64, height: 48 });
let bytes = 0;
const put = (relpath, size) => {
  const file = path.join(originals, TEMP, ...relpath.split('/'));
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, crypto.randomBytes(size));
  bytes += size;
};
rels.forEach((rel, i) => {
  put(`${rel}_thumb.webp`, 15 * 1024);
  put(`${rel}_view.webp`, i % (photos / bigViews) === 0 ? 8 * 1024 * 1024 : 200 * 1024);
});
const files = photos * 2 + 1;

const serviceData = path.join(work, 'service');
fs.mkdirSync(serviceData);
const service = await startDevService({ name: 'bench-upload-devservice', dataDir: serviceData, env: { DEVSERVICE_MAX_PHOTOS: '10000' } });
const app = await startApp({ name: 'bench-upload' });
try {
  const ui = screenHelpers(app);
  await ui.signIn();
  await ui.click('+ New Event');
  await ui.fillAndChooseFolder('Bench Wedding', originals, `${photos} photos across 2 album(s)`);
  await ui.click('Resume upload');
  let started = null;
  const deadline = Date.now() + 600000;
  for (;;) {
    const now = await ui.pageState();
    if (now.error) throw new Error(`the run failed: ${now.error}`);
    if (started === null && now.progress?.heading === 'Uploading to server…') started = performance.now();
    if (now.detail) break;
    if (Date.now() > deadline) throw new Error('the run did not end within ten minutes');
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  const seconds = (performance.now() - started) / 1000;
  console.log(
    `upload of ${files} files, ${(bytes / 1e6).toFixed(1)} MB: ${seconds.toFixed(2)} s, ` +
      `${(files / seconds).toFixed(1)} files/s, ${(bytes / 1e6 / seconds).toFixed(1)} MB/s`,
  );
} finally {
  await app.stop();
  await service?.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
