// An originals folder whose name holds "\", an ordinary name character on this platform: the
// program compresses into the folder's temp folder and uploads every file from there, reading
// each one by the path it was written to.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { devServiceAvailable, startApp, startDevService } from '../lib/index.mjs';
import { makeOriginals, screenHelpers, serviceCall, serviceToken, writeJpeg } from './events-fixtures.mjs';

describe('a folder with "\\" in its name', { skip: !devServiceAvailable() && 'no local service in this checkout' }, () => {
  let work;
  let service;
  let app;
  let ui;

  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-backslash-'));
    service = await startDevService({ name: '25-devservice', env: { DEVSERVICE_TEST_HOOKS: '1' } });
    app = await startApp({ name: '25-backslash-folder' });
    ui = screenHelpers(app);
    await ui.signIn();
  });

  after(async () => {
    await app?.stop();
    await service?.stop();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });

  test('uploads every file and finishes the event', { timeout: 180000 }, async () => {
    const originals = path.join(work, 'Smith\\Jones wedding');
    const rels = makeOriginals(originals, { Ceremony: 3, Party: 2 }, { width: 800, height: 600 });
    const cover = writeJpeg(path.join(work, 'Cover\\Front.jpg'), 640, 360);
    const slug = 'smith-jones-wedding';

    await ui.click('+ New Event');
    app.setDialogAnswers({ open: [cover] });
    await ui.click('🖼️ Choose image…');
    await ui.waitForText(cover);
    await ui.fillAndChooseFolder('Smith Jones Wedding', originals, '5 photos across 2 album(s)');
    await ui.click('Start upload');
    const done = await ui.waitForState((now) => now.detail || now.error !== '', 'the end of the flow', 150000);
    assert.equal(done.error, '', 'the flow went through');
    assert.match(done.title, /^Smith Jones Wedding/);

    const uploads = (await serviceCall(service, 'GET', `/__test/uploads?event=${slug}`)).uploads;
    const expected = [...rels.flatMap((rel) => [`${rel}_thumb.webp`, `${rel}_view.webp`]), '_dims.json', 'cover.webp'].sort();
    assert.deepEqual(uploads.map((u) => u.relpath).sort(), expected);
    for (const upload of uploads) assert.ok(upload.size > 0, upload.relpath);

    const token = await serviceToken(service);
    const { event } = await serviceCall(service, 'GET', `/api/events/${slug}`, { token });
    assert.equal(event.uploadStatus, 'complete');
    assert.equal(event.totalPhotos, 5);
    assert.equal(event.coverImage, 'cover.webp');
    assert.equal(fs.existsSync(path.join(originals, '__brindle_temp')), false, 'the temp folder is gone');
    const log = fs.readFileSync(path.join(originals, 'brindle-debug.log'), 'utf8');
    assert.match(log, / finalized \+ temp deleted\n$/);
  });
});
