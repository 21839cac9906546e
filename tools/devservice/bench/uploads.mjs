// 4,000 small tus uploads into one event, one after another as the uploader sends them;
// prints the rate of each thousand, which should stay flat however many files are stored.
// Run: node tools/devservice/bench/uploads.mjs [count]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startDevService } from '../server.mjs';

const count = Number(process.argv[2] ?? 4000);
const batch = 1000;
const account = {
  email: 'bench@velmora.test', password: 'bench', studioName: 'Bench', slug: 'bench',
  maxEvents: 5, maxPhotosPerEvent: 100000, active: true,
};
const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'devservice-bench-'));
const service = await startDevService({ port: 0, dataDir, testHooks: false, log: false, account });
const b64 = (text) => Buffer.from(text).toString('base64');

try {
  const login = await fetch(`${service.url}/api/auth/login`, {
    method: 'POST', body: JSON.stringify({ email: account.email, password: account.password }),
  });
  const auth = { Authorization: `Bearer ${(await login.json()).token}` };
  await fetch(`${service.url}/api/events`, {
    method: 'POST', headers: { ...auth, 'Content-Type': 'application/json' },
    body: JSON.stringify({ title: 'Bench', clientName: 'C', password: 'pw', suggestedDeliveryCount: 1, eventSlug: 'bench', mode: 'selection' }),
  });
  const thumb = Buffer.alloc(15 * 1024, 7);
  let started = performance.now();
  for (let i = 1; i <= count; i += 1) {
    const metadata = `event ${b64('bench')},relpath ${b64(`A/IMG_${i}_thumb.webp`)},filetype ${b64('image/webp')}`;
    const created = await fetch(`${service.url}/api/tus`, {
      method: 'POST', headers: { ...auth, 'Tus-Resumable': '1.0.0', 'Upload-Length': String(thumb.length), 'Upload-Metadata': metadata },
    });
    const patched = await fetch(new URL(created.headers.get('location'), service.url), {
      method: 'PATCH', body: thumb,
      headers: { ...auth, 'Tus-Resumable': '1.0.0', 'Upload-Offset': '0', 'Content-Type': 'application/offset+octet-stream' },
    });
    if (patched.status !== 204) throw new Error(`upload ${i} answered ${patched.status}`);
    if (i % batch === 0) {
      const seconds = (performance.now() - started) / 1000;
      console.log(`uploads ${i - batch + 1}..${i}: ${(batch / seconds).toFixed(1)} files/s`);
      started = performance.now();
    }
  }
} finally {
  await service.close();
  fs.rmSync(dataDir, { recursive: true, force: true });
}
