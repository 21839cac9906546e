// The New Event screen on the real program against the local service: an event made from a
// folder of real JPEG files with a cover, watched while it compresses; then a run cut off in
// the middle of its upload by stopping the service, resumed after a restart.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { devServiceAvailable, startApp, startDevService } from '../lib/index.mjs';
import {
  hashTree,
  isLossyWebp,
  makeOriginals,
  screenHelpers,
  serviceCall,
  serviceToken,
  writeJpeg,
} from './events-fixtures.mjs';

const TEMP = '__brindle_temp';
const SERVICE_ENV = { DEVSERVICE_TEST_HOOKS: '1' };
const STAMPED = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (.*)$/;

function debugLogTexts(folder) {
  const lines = fs.readFileSync(path.join(folder, 'brindle-debug.log'), 'utf8').split('\n');
  assert.equal(lines.pop(), '', 'every line ends in a line feed');
  return lines.map((line) => {
    const match = STAMPED.exec(line);
    assert.ok(match, `a timestamped line: ${JSON.stringify(line)}`);
    return match[1];
  });
}

const uploadedFiles = async (service, slug) =>
  (await serviceCall(service, 'GET', `/__test/uploads?event=${encodeURIComponent(slug)}`)).uploads;

describe('New Event', { skip: !devServiceAvailable() && 'no local service in this checkout' }, () => {
  let work;
  let serviceData;
  let service;
  let app;
  let ui;

  // Polls the page until `stop(snapshot)` is true; gives every distinct progress sample seen.
  async function watch(stop, { timeoutMs = 120000, onSample = async () => {} } = {}) {
    const samples = [];
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const now = await ui.pageState();
      if (now.progress) {
        const last = samples.at(-1);
        if (!last || last.heading !== now.progress.heading || last.line !== now.progress.line) {
          samples.push(now.progress);
          await onSample(now.progress, samples);
        }
      }
      if (stop(now)) return { samples, last: now };
      assert.ok(Date.now() < deadline, `the flow did not get there; last state ${JSON.stringify(now)}`);
      await new Promise((r) => setTimeout(r, 25));
    }
  }

  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-new-event-'));
    serviceData = path.join(work, 'service');
    fs.mkdirSync(serviceData);
    service = await startDevService({ name: '20-devservice', dataDir: serviceData, env: SERVICE_ENV });
    app = await startApp({ name: '20-new-event' });
    ui = screenHelpers(app);
    await ui.signIn();
    await ui.button('+ New Event', 20000);
  });

  after(async () => {
    await app?.stop();
    await service?.stop();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });

  test('an event from a folder of JPEG files with a cover', { timeout: 240000 }, async () => {
    const originals = path.join(work, 'Wedding');
    const rels = makeOriginals(originals, { Ceremony: 14, Party: 10 }, { width: 2400, height: 1600 });
    const cover = writeJpeg(path.join(work, 'cover.jpg'), 1600, 900);
    const slug = 'ann-bo-wedding';

    await ui.click('+ New Event');
    await ui.typeInto('Client name', 'Ann Smith');
    app.setDialogAnswers({ open: [cover] });
    await ui.click('🖼️ Choose image…');
    await ui.waitForText(cover);
    await ui.fillAndChooseFolder('Ann & Bo Wedding', originals, '24 photos across 2 album(s)');
    const chips = await ui.bodyText();
    assert.match(chips, /Ceremony · 14/);
    assert.match(chips, /Party · 10/);

    await ui.click('Start upload');
    let shot = null;
    const { samples, last } = await watch((now) => now.detail, {
      onSample: async (progress) => {
        if (!shot && progress.heading === 'Preparing (compressing to WebP)…' && !progress.line.startsWith('0 ')) {
          await app.driver.executeScript("document.querySelector('.progress')?.scrollIntoView({ block: 'center' })");
          shot = await app.screenshot('20-new-event-compressing');
        }
      },
    });
    await app.screenshot('20-new-event-finished-detail');

    // The compression was watched: counts of 24 with the album, rising.
    const compressing = samples.filter((s) => s.heading === 'Preparing (compressing to WebP)…');
    assert.ok(shot, `a screenshot during compression; samples ${JSON.stringify(samples)}`);
    const counts = compressing
      .map((s) => /^(\d+) \/ 24 · (Ceremony|Party) · (\d+)%$/.exec(s.line))
      .filter(Boolean)
      .map((m) => Number(m[1]));
    assert.ok(counts.length > 0, `compression lines ${JSON.stringify(compressing)}`);
    assert.deepEqual(counts, [...counts].sort((a, b) => a - b), 'progress only rises');
    for (const s of samples.filter((x) => x.heading === 'Uploading to server…')) {
      assert.match(s.line, /^\d+ \/ 50 · \d+%$/, 'upload lines carry no album');
    }
    assert.match(last.title, /^Ann & Bo Wedding/);

    // The service holds every file, each with its metadata.
    const uploads = await uploadedFiles(service, slug);
    const expected = [...rels.flatMap((rel) => [`${rel}_thumb.webp`, `${rel}_view.webp`]), '_dims.json', 'cover.webp'].sort();
    assert.deepEqual(uploads.map((u) => u.relpath).sort(), expected);
    for (const upload of uploads) {
      assert.equal(upload.event, slug);
      assert.equal(upload.filetype, upload.relpath.endsWith('.json') ? 'application/json' : 'image/webp', upload.relpath);
      const bytes = await serviceCall(
        service,
        'GET',
        `/__test/uploads/content?event=${slug}&relpath=${encodeURIComponent(upload.relpath)}`,
        { raw: true },
      );
      assert.equal(bytes.length, upload.size, upload.relpath);
      if (upload.relpath === '_dims.json') {
        const dims = JSON.parse(bytes.toString('utf8'));
        assert.deepEqual(Object.keys(dims), rels);
        for (const [w, h] of Object.values(dims)) {
          assert.equal(w, 400);
          assert.ok(Math.abs(h - 400 * (1600 / 2400)) < 1, `thumbnail height ${h}`);
        }
      } else {
        assert.ok(isLossyWebp(bytes), `${upload.relpath} is a lossy WebP file`);
      }
    }

    const token = await serviceToken(service);
    const { event } = await serviceCall(service, 'GET', `/api/events/${slug}`, { token });
    assert.equal(event.title, 'Ann & Bo Wedding');
    assert.equal(event.clientName, 'Ann Smith');
    assert.equal(event.mode, 'selection');
    assert.equal(event.suggestedDeliveryCount, 500);
    assert.equal(event.coverImage, 'cover.webp');
    assert.equal(event.uploadStatus, 'complete');
    assert.equal(event.totalPhotos, 24);

    assert.equal(fs.existsSync(path.join(originals, TEMP)), false, 'the temp folder is gone');
    assert.deepEqual(debugLogTexts(originals), [
      `start slug=${slug}`,
      'event created',
      'compressed photos=24 files=49',
      'cover compressed',
      'uploaded 25/50',
      'uploaded 50/50',
      'upload complete',
      'cover set',
      'finalized + temp deleted',
    ]);
  });

  test('a run cut off during its upload resumes after a restart of the service', { timeout: 300000 }, async (t) => {
    const originals = path.join(work, 'Birthday');
    makeOriginals(originals, { Night: 60 }, { width: 800, height: 600 });
    const title = 'Cleo Birthday';
    const slug = 'cleo-birthday';

    await ui.clickContaining('Create & Upload');
    await ui.click('+ New Event');
    await ui.fillAndChooseFolder(title, originals, '60 photos across 1 album(s)');
    await ui.click('Start upload');

    // Once a few files are up, the service drops the connection of every further PATCH, so
    // the next file is created on the service but never filled; then the service stops.
    const { last: cut } = await watch((now) => {
      assert.equal(now.detail, false, 'the upload finished before the service could be stopped');
      const m = now.progress && /^(\d+) \/ 121 /.exec(now.progress.line);
      return now.progress?.heading === 'Uploading to server…' && m && Number(m[1]) >= 8;
    });
    await serviceCall(service, 'POST', '/__test/fail', { body: { kind: 'tus-patch', status: 0, count: 1000 } });
    // An upload open at this moment may have its PATCH already under way: that one still
    // finishes and is filed. The cut is there once a PATCH of an open upload was dropped.
    const cutDeadline = Date.now() + 30000;
    for (;;) {
      const open = (await serviceCall(service, 'GET', '/__test/tus-uploads')).uploads
        .filter((u) => u.metadata?.event === slug)
        .map((u) => `/api/tus/${u.id}`);
      const { requests } = await serviceCall(service, 'GET', '/__test/requests');
      if (requests.some((r) => r.method === 'PATCH' && r.status === 0 && open.includes(r.path))) break;
      assert.ok(Date.now() < cutDeadline, 'no upload was cut off');
      await new Promise((r) => setTimeout(r, 50));
    }
    await service.stop();
    await app.driver.executeScript("document.querySelector('.progress')?.scrollIntoView({ block: 'center' })");
    await app.screenshot('20-new-event-service-stopped');
    service = await startDevService({ name: '20-devservice-restarted', dataDir: serviceData, env: SERVICE_ENV });

    // The uploader gives up (the restart also ended the session) and the flow fails.
    const { last: failed } = await watch((now) => now.error !== '', { timeoutMs: 90000 });
    assert.equal(failed.progress, null, 'the busy display has ended');
    await ui.button('Start upload');
    const firstRun = hashTree(path.join(originals, TEMP));
    // Beside the files to upload, the temp folder names the event its run compressed for.
    assert.equal(fs.readFileSync(path.join(originals, TEMP, '_event.json'), 'utf8'), `{"eventSlug":"${slug}"}`);
    delete firstRun['_event.json'];
    assert.equal(Object.keys(firstRun).length, 121, 'the temp folder stays for a later run');
    const before = await uploadedFiles(service, slug);
    assert.ok(before.length > 0 && before.length < 121, `cut in the middle: ${before.length} of 121 filed (at ${cut.progress.line})`);
    const cutOff = (await serviceCall(service, 'GET', '/__test/tus-uploads')).uploads.filter(
      (u) => u.metadata?.event === slug && u.offset < u.size,
    );
    assert.equal(cutOff.length, 1, JSON.stringify(cutOff));
    assert.ok(!before.some((u) => u.relpath === cutOff[0].metadata.relpath), 'the cut-off file is not filed yet');
    t.diagnostic(`stopped after ${cut.progress.line}: ${before.length} files filed, ${cutOff[0].metadata.relpath} cut off`);

    // Sign in again (the restart ended every session); the same title resumes. The failure's
    // long toast spans the window's top, over "Sign out".
    await ui.dismissToasts();
    await app.driver.executeScript('window.scrollTo(0, 0)');
    await ui.click('Sign out');
    await ui.signIn();
    await ui.fillAndChooseFolder(title, originals, '60 photos across 1 album(s) · previous attempt found (will resume)');
    await ui.click('Resume upload');
    const { last: done } = await watch((now) => now.detail);
    assert.match(done.title, /^Cleo Birthday/);

    const token = await serviceToken(service);
    const { events } = await serviceCall(service, 'GET', '/api/events', { token });
    assert.deepEqual(events.map((e) => e.eventSlug).sort(), ['ann-bo-wedding', slug], 'no second event');
    const { event } = await serviceCall(service, 'GET', `/api/events/${slug}`, { token });
    assert.equal(event.uploadStatus, 'complete');
    assert.equal(event.totalPhotos, 60);

    // Every file of the first run's temp folder is on the service with the same bytes, the
    // one that was cut off included.
    const after_ = Object.fromEntries((await uploadedFiles(service, slug)).map((u) => [u.relpath, u.sha256]));
    assert.deepEqual(after_, firstRun);
    assert.equal(after_[cutOff[0].metadata.relpath], firstRun[cutOff[0].metadata.relpath], 'the cut-off file is complete');
    assert.equal(fs.existsSync(path.join(originals, TEMP)), false, 'the temp folder is gone');

    const texts = debugLogTexts(originals);
    const errorAt = texts.findIndex((t) => t.startsWith('ERROR: '));
    assert.ok(errorAt > 0, texts.join('\n'));
    assert.equal(texts[errorAt], `ERROR: ${failed.error.replace(/\r\n|\r|\n/g, ' ')}`, 'one log line per failure');
    assert.deepEqual(texts.slice(0, 3), [`start slug=${slug}`, 'event created', 'compressed photos=60 files=121']);
    assert.deepEqual(texts.slice(errorAt + 1), [
      `start slug=${slug}`,
      'event exists (resume)',
      'compressed photos=60 files=121',
      'uploaded 25/121',
      'uploaded 50/121',
      'uploaded 75/121',
      'uploaded 100/121',
      'upload complete',
      'finalized + temp deleted',
    ]);
  });
});
