// One job per originals folder: a New Event flow left running keeps its folder, and a new
// New Event screen on that folder shows the run's progress and refuses a second start.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { devServiceAvailable, startApp, startDevService } from '../lib/index.mjs';
import { makeOriginals, screenHelpers, serviceCall, serviceToken } from './events-fixtures.mjs';

const IN_USE = 'This folder is still being uploaded from an earlier start. Start again once that upload has finished.';

describe('one job per folder', { skip: !devServiceAvailable() && 'no local service in this checkout' }, () => {
  let work;
  let service;
  let app;
  let ui;

  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-one-job-'));
    service = await startDevService({ name: '23-devservice', env: { DEVSERVICE_TEST_HOOKS: '1' } });
    app = await startApp({ name: '23-one-job' });
    ui = screenHelpers(app);
    await ui.signIn();
    await ui.button('+ New Event', 20000);
  });

  after(async () => {
    await app?.stop();
    await service?.stop();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });

  test('a second New Event screen on the folder of a running flow cannot start it again', { timeout: 180000 }, async (t) => {
    const originals = path.join(work, 'Gala');
    // Many small photos: enough files that the upload runs for a while.
    const photos = 200;
    makeOriginals(originals, { Hall: photos }, { width: 160, height: 120 });
    const slug = 'gala-night';

    await ui.click('+ New Event');
    await ui.fillAndChooseFolder('Gala Night', originals, `${photos} photos across 1 album(s)`);
    await ui.click('Start upload');
    const started = Date.now();
    await ui.waitForState((now) => now.progress?.heading === 'Uploading to server…', 'the upload phase');

    // Leave the running flow for the dashboard and open a new New Event screen on the folder.
    await app.driver.executeScript('window.scrollTo(0, 0)'); // the tabs sit above the long form
    await ui.clickContaining('Create & Upload');
    await ui.click('+ New Event');
    await ui.fillAndChooseFolder('Gala Night', originals, `${photos} photos across 1 album(s) · previous attempt found (will resume)`);
    const refused = await ui.waitForState((now) => now.start !== null, 'the start button');
    const shown = await ui.bodyText();
    assert.ok(shown.includes(IN_USE), `the line says why no start is offered: ${JSON.stringify(refused)} ${shown}`);
    assert.deepEqual(refused.start, { text: 'Resume upload', disabled: true });
    assert.match(
      refused.progress ? `${refused.progress.heading} | ${refused.progress.line}` : '',
      /^Uploading to server… \| \d+ \/ 401 · \d+%$/,
      'the other run shows its progress',
    );
    await app.driver.executeScript("document.querySelector('.progress')?.scrollIntoView({ block: 'center' })");
    await app.screenshot('23-one-job-refused');

    // The first flow finishes and opens its event in place of the refusing screen.
    const done = await ui.waitForState((now) => now.detail, 'the Event Detail screen', 150000);
    t.diagnostic(`the upload ran ${Date.now() - started} ms`);
    assert.match(done.title, /^Gala Night/);

    const uploads = (await serviceCall(service, 'GET', `/__test/uploads?event=${slug}`)).uploads;
    assert.equal(uploads.length, 2 * photos + 1, 'each file uploaded once: two per photo and _dims.json');
    const log = fs.readFileSync(path.join(originals, 'brindle-debug.log'), 'utf8');
    assert.equal(log.match(/ start slug=/g).length, 1, 'one flow ran on the folder');
    assert.doesNotMatch(log, /ERROR: /);
    const token = await serviceToken(service);
    const { event } = await serviceCall(service, 'GET', `/api/events/${slug}`, { token });
    assert.equal(event.uploadStatus, 'complete');
    assert.equal(event.totalPhotos, photos);
  });
});
