// A new title whose slug names an event that already exists, from a folder without an
// earlier attempt: the program asks through the dialog service before uploading into that
// event; declining leaves the event, its files and the folder untouched and says so.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { devServiceAvailable, readDialogAnswers, startApp, startDevService } from '../lib/index.mjs';
import { makeOriginals, screenHelpers, serviceCall, serviceToken } from './events-fixtures.mjs';

// Two long titles whose slugs agree in their first 60 characters, the slug's whole length.
const EXISTING_TITLE = 'Cleo and Dan Wedding at the Old Harbour Boathouse in Late September (Ceremony)';
const NEW_TITLE = 'Cleo and Dan Wedding at the Old Harbour Boathouse in Late September (Party)';
const SLUG = 'cleo-and-dan-wedding-at-the-old-harbour-boathouse-in-late-se';
const DECLINED = 'The photos were not uploaded. Choose another title to create a new event instead.';

describe('a title that names an existing event', { skip: !devServiceAvailable() && 'no local service in this checkout' }, () => {
  let work;
  let service;
  let token;
  let app;
  let ui;
  let originals;

  const eventNow = async () => (await serviceCall(service, 'GET', `/api/events/${SLUG}`, { token })).event;
  const uploads = async () => (await serviceCall(service, 'GET', `/__test/uploads?event=${SLUG}`)).uploads;
  // The message dialogs answered so far take their answers off the list.
  const messageAnswersLeft = () => readDialogAnswers(app.dialogAnswersFile).message;

  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-existing-title-'));
    service = await startDevService({ name: '24-devservice', env: { DEVSERVICE_TEST_HOOKS: '1' } });
    token = await serviceToken(service);
    await serviceCall(service, 'POST', '/api/events', {
      token,
      body: { title: EXISTING_TITLE, clientName: 'Cleo', password: 'cleo-pw', suggestedDeliveryCount: 300, eventSlug: SLUG, mode: 'selection' },
    });
    originals = path.join(work, 'Party');
    makeOriginals(originals, { Dance: 3 }, { width: 640, height: 480 });

    app = await startApp({ name: '24-existing-title' });
    ui = screenHelpers(app);
    await ui.signIn();
    await ui.click('+ New Event');
    await ui.fillAndChooseFolder(NEW_TITLE, originals, '3 photos across 1 album(s)');
    await ui.typeInto('Client name', 'Someone Else');
  });

  after(async () => {
    await app?.stop();
    await service?.stop();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });

  test('declining the question leaves everything untouched and says so', { timeout: 60000 }, async () => {
    const before_ = await eventNow();
    app.setDialogAnswers({ message: ['Cancel'] });
    await ui.click('Start upload');
    const shown = await ui.waitForState((now) => now.error !== '', 'the inline note', 20000);
    assert.equal(shown.error, DECLINED);
    assert.deepEqual(messageAnswersLeft(), [], 'the question was asked once');
    assert.equal(shown.start.disabled, false, 'the screen stays, enabled again');
    assert.equal(shown.progress, null);
    const toasts = await app.driver.executeScript("return document.querySelectorAll('.toast').length");
    assert.equal(toasts, 0, 'declining is no failure');

    assert.deepEqual(await eventNow(), before_, 'the event is as it was');
    assert.deepEqual(await uploads(), [], 'no photo was uploaded into it');
    assert.equal(fs.existsSync(path.join(originals, '__brindle_temp')), false, 'nothing was compressed');
  });

  test('accepting uploads the photos into that event and keeps its details', { timeout: 120000 }, async () => {
    app.setDialogAnswers({ message: ['Upload'] });
    await ui.click('Start upload');
    await ui.button('← Dashboard', 60000);
    assert.deepEqual(messageAnswersLeft(), [], 'the question was asked once');

    const event = await eventNow();
    assert.equal(event.title, EXISTING_TITLE);
    assert.equal(event.clientName, 'Cleo', 'the form details are not applied');
    assert.equal(event.uploadStatus, 'complete');
    assert.equal(event.totalPhotos, 3);
    assert.equal((await uploads()).length, 7);
    const { events } = await serviceCall(service, 'GET', '/api/events', { token });
    assert.equal(events.length, 1, 'no second event');
  });
});
