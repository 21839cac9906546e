// A New Event upload cut off in the middle of a file, over HTTPS (the only upload URLs the
// uploader resumes): "Resume upload" continues that file from the offset the service stored
// instead of sending it again from the start.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { devServiceAvailable, startApp, startDevService } from '../lib/index.mjs';
import { EMAIL, PASSWORD, hashTree, makeOriginals, screenHelpers } from './events-fixtures.mjs';

const TEMP = '__brindle_temp';
const CHUNK = 6291456; // the uploader's chunk size
const SERVER = 'https://127.0.0.1:3000';

// A baseline 4:4:4 JPEG whose luma blocks are full of random detail (every AC coefficient
// set), so its view WebP stays large: at 1400 × 10400 it is well above one upload chunk.
// Huffman tables: DC with the standard code lengths; AC with two 2-bit codes, end-of-block
// (00) and "run 0, size 4" (01).
function encodeNoisyJpeg(width, height, seed) {
  const segment = (marker, payload) => [0xff, marker, (payload.length + 2) >> 8, (payload.length + 2) & 0xff, ...payload];
  const dcBits = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0];
  const acBits = [0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0];
  const head = [
    0xff, 0xd8,
    ...segment(0xe0, [0x4a, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0]),
    ...segment(0xdb, [0x00, ...new Array(64).fill(4)]),
    ...segment(0xc0, [8, height >> 8, height & 0xff, width >> 8, width & 0xff, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0]),
    ...segment(0xc4, [0x00, ...dcBits, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]),
    ...segment(0xc4, [0x10, ...acBits, 0x00, 0x04]),
    ...segment(0xda, [3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 63, 0]),
  ];
  const blocks = Math.ceil(width / 8) * Math.ceil(height / 8);
  const out = Buffer.alloc(Math.ceil((blocks * 388) / 8) * 2 + 8);
  let n = 0;
  let acc = 0;
  let bits = 0;
  const put = (value, len) => {
    acc = (acc << len) | value;
    bits += len;
    while (bits >= 8) {
      bits -= 8;
      const byte = (acc >> bits) & 0xff;
      out[n++] = byte;
      if (byte === 0xff) out[n++] = 0;
    }
    acc &= (1 << bits) - 1;
  };
  let state = crypto.createHash('sha256').update(`noise-${seed}`).digest().readUInt32LE(0) || 1;
  for (let b = 0; b < blocks; b++) {
    put(0b00, 2); // luma DC difference 0
    for (let k = 0; k < 63; k++) {
      state ^= state << 13;
      state ^= state >>> 17;
      state ^= state << 5;
      state >>>= 0;
      put(0b01, 2);
      put(state & 0xf, 4); // a coefficient of magnitude 8..15
    }
    put(0b0000, 4); // Cb: DC 0, end of block
    put(0b0000, 4); // Cr
  }
  if (bits > 0) put((1 << (8 - bits)) - 1, 8 - bits);
  return Buffer.concat([Buffer.from(head), out.subarray(0, n), Buffer.from([0xff, 0xd9])]);
}

// A self-signed certificate for 127.0.0.1, made now.
function makeCertificate(folder) {
  const cert = path.join(folder, 'cert.pem');
  const key = path.join(folder, 'key.pem');
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', key, '-out', cert,
  ], { stdio: 'ignore' });
  return { cert, key };
}

describe('Resume over HTTPS', { skip: !devServiceAvailable() && 'no local service in this checkout' }, () => {
  let work;
  let certificate;
  let service;
  let app;
  let ui;

  // One call to the service over HTTPS, trusting only the test certificate.
  function call(method, route, { token, body, raw = false } = {}) {
    const payload = body ? Buffer.from(JSON.stringify(body)) : null;
    return new Promise((resolve, reject) => {
      const request = https.request(
        `${service.url}${route}`,
        {
          method,
          ca: fs.readFileSync(certificate.cert),
          headers: {
            ...(payload ? { 'Content-Type': 'application/json', 'Content-Length': payload.length } : {}),
            ...(token ? { Authorization: `Bearer ${token}` } : {}),
          },
        },
        (response) => {
          const parts = [];
          response.on('data', (part) => parts.push(part));
          response.on('end', () => {
            const bytes = Buffer.concat(parts);
            if (response.statusCode < 200 || response.statusCode > 299) {
              reject(new Error(`${method} ${route}: ${response.statusCode} ${bytes.toString('utf8')}`));
            } else {
              resolve(raw ? bytes : JSON.parse(bytes.toString('utf8') || '{}'));
            }
          });
        },
      );
      request.on('error', reject);
      request.end(payload ?? undefined);
    });
  }

  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-resume-https-'));
    certificate = makeCertificate(work);
    service = await startDevService({
      name: '22-devservice',
      env: { DEVSERVICE_TEST_HOOKS: '1', DEVSERVICE_TLS_CERT: certificate.cert, DEVSERVICE_TLS_KEY: certificate.key },
    });
    assert.equal(service.url, SERVER);
    app = await startApp({ name: '22-resume-https', env: { VELMORA_TEST_TLS_CERT: certificate.cert } });
    ui = screenHelpers(app);

    // The hidden server field shows after five clicks on the brand line.
    const brand = await app.driver.wait(
      () => app.driver.findElements({ css: '.brandline' }).then((found) => found[0]),
      20000,
      'sign-in screen',
    );
    for (let i = 0; i < 5; i++) await brand.click();
    await ui.typeInto('Server URL (advanced)', SERVER);
    await ui.signIn();
    await ui.button('+ New Event', 20000);
  });

  after(async () => {
    await app?.stop();
    await service?.stop();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });

  test('a file cut off after its first chunk continues at the stored offset', { timeout: 300000 }, async (t) => {
    const originals = path.join(work, 'Harbor');
    makeOriginals(originals, { Night: 2 }, { width: 800, height: 600 });
    fs.writeFileSync(path.join(originals, 'Night', 'IMG_0003.jpg'), encodeNoisyJpeg(1400, 10400, 3));
    const title = 'Harbor Night';
    const slug = 'harbor-night';
    const big = 'Night/IMG_0003_view.webp';

    await ui.click('+ New Event');
    await ui.fillAndChooseFolder(title, originals, '3 photos across 1 album(s)');
    await call('POST', '/__test/cut-after-first-chunk', { body: {} });
    await call('DELETE', '/__test/requests');
    await ui.click('Start upload');

    const failed = await ui.waitForState((now) => now.error !== '' || now.detail, 'the flow to end', 180000);
    assert.equal(failed.detail, false, 'the cut did not stop the upload');
    await app.screenshot('22-resume-https-cut');
    await ui.button('Start upload');

    // The service holds the big file's first chunk, nothing more.
    const temp = path.join(originals, TEMP);
    const firstRun = hashTree(temp);
    // Beside the files to upload, the temp folder names the event its run compressed for.
    assert.equal(fs.readFileSync(path.join(temp, '_event.json'), 'utf8'), `{"eventSlug":"${slug}"}`);
    delete firstRun['_event.json'];
    assert.equal(Object.keys(firstRun).length, 7, JSON.stringify(firstRun));
    const bigBytes = fs.readFileSync(path.join(temp, big));
    assert.ok(bigBytes.length > CHUNK, `${big} is ${bigBytes.length} bytes, not above one chunk`);
    const pending = (await call('GET', '/__test/tus-uploads')).uploads.filter((u) => u.metadata?.event === slug);
    assert.equal(pending.length, 1, JSON.stringify(pending));
    const [cut] = pending;
    assert.equal(cut.metadata.relpath, big);
    assert.equal(cut.size, bigBytes.length);
    assert.equal(cut.offset, CHUNK, 'the stored offset is the end of the first chunk');
    const cutPath = (entry) => entry.path.endsWith(`/${cut.id}`);
    const firstLog = (await call('GET', '/__test/requests')).requests;
    assert.ok(
      firstLog.some((r) => cutPath(r) && r.method === 'PATCH' && r.uploadOffset === String(CHUNK) && r.status === 400),
      `the cut hit the second chunk: ${JSON.stringify(firstLog.filter(cutPath))}`,
    );
    const filedBefore = (await call('GET', `/__test/uploads?event=${slug}`)).uploads.map((u) => u.relpath);
    assert.ok(!filedBefore.includes(big), 'the cut-off file is not filed yet');
    t.diagnostic(`cut after ${cut.offset} of ${cut.size} bytes; ${filedBefore.length} files filed before`);

    // The same title resumes.
    await call('DELETE', '/__test/requests');
    await ui.fillAndChooseFolder(title, originals, '3 photos across 1 album(s) · previous attempt found (will resume)');
    await ui.click('Resume upload');
    await ui.waitForState((now) => now.detail, 'the Event Detail screen', 180000);

    const log = (await call('GET', '/__test/requests')).requests;
    const onCut = log.filter(cutPath);
    const patches = onCut.filter((r) => r.method === 'PATCH');
    assert.ok(patches.length > 0, `the cut-off upload was continued: ${JSON.stringify(onCut)}`);
    assert.equal(patches[0].uploadOffset, String(CHUNK), 'the first PATCH starts at the stored offset');
    assert.ok(patches.every((r) => r.status === 204 && Number(r.uploadOffset) >= CHUNK), JSON.stringify(patches));
    assert.ok(onCut.some((r) => r.method === 'HEAD' && r.status === 200), 'the offset was asked for first');
    const creations = log.filter((r) => r.method === 'POST' && /\/api\/tus\/?$/.test(r.path));
    assert.ok(creations.length > 0, 'the other files were sent again');
    assert.ok(
      !creations.some((r) => r.uploadLength === String(bigBytes.length)),
      `no new upload of the cut-off file: ${JSON.stringify(creations)}`,
    );

    const { token } = await call('POST', '/api/auth/login', { body: { email: EMAIL, password: PASSWORD } });
    const { events } = await call('GET', '/api/events', { token });
    assert.deepEqual(events.map((e) => e.eventSlug), [slug], 'no second event');
    const { event } = await call('GET', `/api/events/${slug}`, { token });
    assert.equal(event.uploadStatus, 'complete');
    assert.equal(event.totalPhotos, 3);

    const uploads = (await call('GET', `/__test/uploads?event=${slug}`)).uploads;
    assert.deepEqual(Object.fromEntries(uploads.map((u) => [u.relpath, u.sha256])), firstRun);
    const stored = await call('GET', `/__test/uploads/content?event=${slug}&relpath=${encodeURIComponent(big)}`, {
      raw: true,
    });
    assert.ok(stored.equals(bigBytes), 'the continued file has the temp folder\'s bytes');
    assert.equal(fs.existsSync(temp), false, 'the temp folder is gone');
  });
});
