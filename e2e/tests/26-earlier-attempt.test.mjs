// A folder whose first run failed (the service refused its uploads) keeps its temp folder,
// which names the event that run compressed for. Started again under the title of another
// client's existing event, the program asks first, however the question ends; started again
// under the first title, it resumes into that event without asking. Writing that record
// never makes an originals folder that has gone since its scan.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { devServiceAvailable, readDialogAnswers, startApp, startDevService } from '../lib/index.mjs';
import { makeOriginals, screenHelpers, serviceCall, serviceToken } from './events-fixtures.mjs';

const TEMP = '__brindle_temp';
const FIRST = { title: 'Birch Day', slug: 'birch-day' };
const OTHER = { title: 'Jones Party', slug: 'jones-party' };
const DECLINED = 'The photos were not uploaded. Choose another title to create a new event instead.';
const UNASKED =
  'Nothing was uploaded for Jones Party: an event with this title already exists. Start the upload again to choose whether the photos go into it.';
const SUMMARY = '3 photos across 1 album(s)';
const RESUMING = `${SUMMARY} · previous attempt found (will resume)`;
const STAMPED = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (.*)$/;

describe('a folder with an earlier attempt', { skip: !devServiceAvailable() && 'no local service in this checkout' }, () => {
  let work;
  let service;
  let token;
  let app;
  let ui;
  let originals;
  let otherBefore;

  const eventOf = async (slug) => (await serviceCall(service, 'GET', `/api/events/${slug}`, { token })).event;
  const uploadsOf = async (slug) => (await serviceCall(service, 'GET', `/__test/uploads?event=${slug}`)).uploads;
  const messageAnswersLeft = () => readDialogAnswers(app.dialogAnswersFile).message;
  const record = () => fs.readFileSync(path.join(originals, TEMP, '_event.json'), 'utf8');
  const logTexts = () =>
    fs.readFileSync(path.join(originals, 'brindle-debug.log'), 'utf8').split('\n').filter(Boolean)
      .map((line) => STAMPED.exec(line)[1]);
  const tempListing = () => fs.readdirSync(path.join(originals, TEMP), { recursive: true }).sort();

  // Nothing of the folder reached the other client's event, and the folder is as it was.
  async function otherUntouched(tempBefore) {
    assert.deepEqual(await eventOf(OTHER.slug), otherBefore, 'the other event is as it was');
    assert.deepEqual(await uploadsOf(OTHER.slug), [], 'no photo went into it');
    assert.deepEqual(tempListing(), tempBefore, 'the temp folder is as it was');
    assert.equal(record(), '{"eventSlug":"birch-day"}', 'it still names the first run\'s event');
  }

  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-earlier-attempt-'));
    service = await startDevService({ name: '26-devservice', env: { DEVSERVICE_TEST_HOOKS: '1' } });
    token = await serviceToken(service);
    await serviceCall(service, 'POST', '/api/events', {
      token,
      body: { title: OTHER.title, clientName: 'Jones', password: 'jones-pw', suggestedDeliveryCount: 180, eventSlug: OTHER.slug, mode: 'selection' },
    });
    otherBefore = await eventOf(OTHER.slug);
    originals = path.join(work, 'Garden');
    makeOriginals(originals, { Garden: 3 }, { width: 640, height: 480 });

    app = await startApp({ name: '26-earlier-attempt' });
    ui = screenHelpers(app);
    await ui.signIn();
    await ui.click('+ New Event');
  });

  after(async () => {
    await app?.stop();
    await service?.stop();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });

  test('a first run the service refuses leaves a temp folder that names its event', { timeout: 120000 }, async () => {
    await serviceCall(service, 'POST', '/__test/fail', { body: { kind: 'tus-post', status: 400, error: 'Uploads refused' } });
    await ui.fillAndChooseFolder(FIRST.title, originals, SUMMARY);
    await ui.click('Start upload');
    const failed = await ui.waitForState((now) => now.error !== '', 'the failed run', 90000);
    assert.match(failed.error, /Uploads refused/);
    await serviceCall(service, 'DELETE', '/__test/fail');
    assert.equal((await eventOf(FIRST.slug)).title, FIRST.title, 'the run created its event');
    assert.equal(record(), '{"eventSlug":"birch-day"}');
    await ui.dismissToasts();
  });

  // How the question about the other client's event ends, and what the screen shows then.
  const endings = [
    ['declined', ['Cancel'], async () => {
      const shown = await ui.waitForState((now) => now.error !== '', 'the inline note', 30000);
      assert.equal(shown.error, DECLINED);
    }],
    ['closed without an answer', [null], async () => {
      const shown = await ui.waitForState((now) => now.error !== '', 'the inline note', 30000);
      assert.equal(shown.error, DECLINED);
    }],
  ];
  for (const [ending, answers, check] of endings) {
    test(`under another client's title the question comes first: ${ending}`, { timeout: 60000 }, async () => {
      const tempBefore = tempListing();
      await ui.fillAndChooseFolder(OTHER.title, originals, RESUMING);
      app.setDialogAnswers({ message: answers });
      await ui.click('Resume upload');
      await check();
      assert.deepEqual(messageAnswersLeft(), [], 'the question was asked once');
      const toasts = await app.driver.executeScript("return document.querySelectorAll('.toast').length");
      assert.equal(toasts, 0, 'no failure');
      await otherUntouched(tempBefore);
    });
  }

  test('under another client\'s title, a screen left before the question stops the run unasked', { timeout: 60000 }, async () => {
    const tempBefore = tempListing();
    await ui.fillAndChooseFolder(OTHER.title, originals, RESUMING);
    app.setDialogAnswers({ message: ['Upload'] });
    // The probe for the title's event waits while the screen is left for the dashboard.
    await serviceCall(service, 'POST', '/__test/hold', { body: { kind: 'event' } });
    await ui.click('Resume upload');
    const held = async () => (await serviceCall(service, 'GET', '/__test/hold')).held;
    const deadline = Date.now() + 30000;
    while ((await held()).length === 0) {
      assert.ok(Date.now() < deadline, 'the probe never came');
      await new Promise((r) => setTimeout(r, 50));
    }
    await app.driver.executeScript('window.scrollTo(0, 0)');
    await ui.clickContaining('Create & Upload');
    await ui.button('+ New Event');
    await serviceCall(service, 'DELETE', '/__test/hold');

    await ui.waitForText(UNASKED);
    assert.deepEqual(messageAnswersLeft(), ['Upload'], 'nobody was asked');
    await app.driver.wait(
      async () => logTexts().at(-1) === 'event exists (not confirmed, screen left): stopped, nothing uploaded',
      10000,
      'the log line of the stopped run',
    );
    await otherUntouched(tempBefore);
    await ui.dismissToasts();
    await ui.click('+ New Event');
  });

  test('the first title again resumes into its own event without asking', { timeout: 120000 }, async () => {
    const logged = logTexts().length;
    await ui.fillAndChooseFolder(FIRST.title, originals, RESUMING);
    app.setDialogAnswers({ message: ['Cancel'] });
    await ui.click('Resume upload');
    const done = await ui.waitForState((now) => now.detail, 'the Event Detail screen', 90000);
    assert.match(done.title, /^Birch Day/);
    assert.deepEqual(messageAnswersLeft(), ['Cancel'], 'nothing was asked');

    assert.deepEqual(logTexts().slice(logged, logged + 3), [
      `start slug=${FIRST.slug}`,
      'event exists (resume)',
      'compressed photos=3 files=7',
    ]);
    const event = await eventOf(FIRST.slug);
    assert.equal(event.uploadStatus, 'complete');
    assert.equal(event.totalPhotos, 3);
    assert.equal((await uploadsOf(FIRST.slug)).length, 7, 'two files a photo and _dims.json, not the record');
    assert.equal(fs.existsSync(path.join(originals, TEMP)), false, 'the temp folder is gone, its record with it');
    assert.deepEqual(await eventOf(OTHER.slug), otherBefore);
    assert.deepEqual(await uploadsOf(OTHER.slug), []);
  });

  test('a folder removed after its scan is not made again to hold the record', { timeout: 60000 }, async () => {
    const gone = path.join(work, 'Gone');
    makeOriginals(gone, { Lawn: 1 }, { width: 160, height: 120 });
    await ui.click('← Dashboard');
    await ui.click('+ New Event');
    await ui.fillAndChooseFolder('Gone Folder', gone, '1 photos across 1 album(s)');
    fs.rmSync(gone, { recursive: true });
    await ui.click('Start upload');
    const failed = await ui.waitForState((now) => now.error !== '', 'the failed run', 30000);
    assert.equal(failed.error, 'Folder does not exist.');
    assert.equal(fs.existsSync(gone), false, 'nothing was made where the folder was');
  });
});
