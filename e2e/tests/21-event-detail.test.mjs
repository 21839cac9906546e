// The Event Detail screen on the real program against the local service: a submitted event's
// CSV report saved to a chosen path, its details edited, its cover changed, and its deletion;
// then a New Event flow that ends while another event is open, whose own event fails to load:
// no button acts on either event under the details still shown; and a flow that ends while
// its own event is open, which then shows the event finished.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { devServiceAvailable, readDialogAnswers, startApp, startDevService } from '../lib/index.mjs';
import { isLossyWebp, makeOriginals, screenHelpers, serviceCall, serviceToken, writeJpeg } from './events-fixtures.mjs';

const SLUG = 'cleo-dan';
const TITLE = 'Cleo & Dan';

describe('Event Detail', { skip: !devServiceAvailable() && 'no local service in this checkout' }, () => {
  let work;
  let appTemp;
  let service;
  let token;
  let app;
  let ui;

  const eventNowOf = async (slug) => (await serviceCall(service, 'GET', `/api/events/${slug}`, { token })).event;
  const eventNow = () => eventNowOf(SLUG);
  const until_ = async (check, what, timeoutMs = 10000) => {
    const deadline = Date.now() + timeoutMs;
    while (!(await check())) {
      assert.ok(Date.now() < deadline, `timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  };

  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-event-detail-'));
    appTemp = path.join(work, 'tmp');
    fs.mkdirSync(appTemp);
    service = await startDevService({ name: '21-devservice', env: { DEVSERVICE_TEST_HOOKS: '1' } });
    token = await serviceToken(service);
    await serviceCall(service, 'POST', '/api/events', {
      token,
      body: { title: TITLE, clientName: 'Cleo', password: 'pw2345', suggestedDeliveryCount: 0, eventSlug: SLUG, mode: 'selection' },
    });
    await serviceCall(service, 'POST', `/__test/events/${SLUG}/client-deletions`, {
      body: { photos: ['Ceremony/IMG_0001', 'Party/IMG_0007', 'IMG_0100'] },
    });

    // The program's temp folder is ours, so the cover's base folder can be inspected.
    app = await startApp({ name: '21-event-detail', env: { TMPDIR: appTemp } });
    ui = screenHelpers(app);
    await ui.signIn();
    await ui.clickContaining(TITLE);
    await ui.button('← Dashboard', 20000);
    await ui.waitForText('Client submission');
  });

  after(async () => {
    await app?.stop();
    await service?.stop();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });

  test('shows the submitted event with its link', async () => {
    const text = await ui.bodyText();
    assert.match(text, new RegExp(`Gallery link\\s*${service.url}/velmora-test-studio/gallery/${SLUG}`));
    assert.match(text, /Password\s*pw2345/);
    assert.match(text, /Type\s*Selection \(client culls\)/);
    assert.match(text, /Deleted\s*3/);
    assert.match(text, /Client already submitted/);
    await app.screenshot('21-event-detail');
  });

  test('the CSV report is saved to the chosen path', async () => {
    const target = path.join(work, 'chosen', 'report.csv');
    fs.mkdirSync(path.dirname(target));
    app.setDialogAnswers({ save: [target] });
    await ui.click('Download CSV');
    await ui.waitForText(`Saved to ${target}`);
    const expected = await serviceCall(service, 'GET', `/api/events/${SLUG}/report.csv`, { token, raw: true });
    assert.deepEqual(fs.readFileSync(target), expected);
    assert.match(expected.toString('utf8'), /Ceremony\/IMG_0001\.jpg/);
  });

  test('editing the details', async () => {
    await ui.click('Edit details');
    assert.equal(await (await ui.inputFor('Suggested count')).getAttribute('value'), '500', 'a missing count edits as 500');
    await ui.typeInto('Title', 'Cleo & Dan — Garden');
    await ui.typeInto('Client name', 'Cleo Park');
    await ui.typeInto('Suggested count', '80');
    await ui.typeInto('Gallery password', 'new234');
    await ui.click('Save');
    await ui.waitForText('Details saved.');
    await ui.waitForText('Cleo & Dan — Garden');

    const event = await eventNow();
    assert.equal(event.title, 'Cleo & Dan — Garden');
    assert.equal(event.clientName, 'Cleo Park');
    assert.equal(event.suggestedDeliveryCount, 80);
    assert.equal(event.galleryPw, 'new234');
    await until_(async () => /Password\s*new234/.test(await ui.bodyText()), 'the reloaded password');
  });

  test('changing the cover uploads it and removes its temp folder', async () => {
    const image = writeJpeg(path.join(work, 'banner.jpg'), 1800, 1000);
    app.setDialogAnswers({ open: [image] });
    await ui.click('Add cover image');
    await ui.waitForText('Cover updated.', 30000);
    await ui.button('Change cover');

    const event = await eventNow();
    assert.equal(event.coverImage, 'cover.webp');
    const { uploads } = await serviceCall(service, 'GET', `/__test/uploads?event=${SLUG}`);
    assert.deepEqual(uploads.map((u) => [u.relpath, u.filetype]), [['cover.webp', 'image/webp']]);
    const bytes = await serviceCall(service, 'GET', `/__test/uploads/content?event=${SLUG}&relpath=cover.webp`, { raw: true });
    assert.ok(isLossyWebp(bytes));

    // The base folder stays in the temp folder; the temp folder inside it goes.
    const bases = fs.readdirSync(appTemp).filter((name) => /^brindle_cover_\d+$/.test(name));
    assert.equal(bases.length, 1, fs.readdirSync(appTemp).join(', '));
    await until_(() => !fs.existsSync(path.join(appTemp, bases[0], '__brindle_temp')), 'the cover temp folder to go');
    assert.deepEqual(fs.readdirSync(path.join(appTemp, bases[0])), []);
  });

  test('deleting the event', async () => {
    app.setDialogAnswers({ message: ['Delete'] });
    await ui.click('Delete event');
    await ui.button('+ New Event', 20000);
    const { events } = await serviceCall(service, 'GET', '/api/events', { token });
    assert.deepEqual(events.map((e) => e.eventSlug), []);
    await app.screenshot('21-event-detail-after-delete');
  });

  test('after a failed load of the new slug\'s event, "Delete event" cannot delete it under the details shown', { timeout: 120000 }, async () => {
    const alpha = { slug: 'alpha-wedding', title: 'Alpha Wedding' };
    const bravo = { slug: 'bravo-party', title: 'Bravo Party' };
    await serviceCall(service, 'POST', '/api/events', {
      token,
      body: { title: alpha.title, clientName: 'Alma', password: 'alpha-pw', suggestedDeliveryCount: 0, eventSlug: alpha.slug, mode: 'selection' },
    });
    await serviceCall(service, 'POST', `/__test/events/${alpha.slug}/client-deletions`, { body: { photos: ['A/IMG_0001'] } });
    const originals = path.join(work, 'Bravo');
    makeOriginals(originals, { Dance: 2 }, { width: 320, height: 240 });

    // Bravo's flow is held at its finalize call while Alpha is opened from the dashboard.
    await serviceCall(service, 'DELETE', '/__test/requests');
    await serviceCall(service, 'POST', '/__test/hold', { body: { kind: 'finalize' } });
    await ui.clickContaining('Create & Upload');
    await ui.click('+ New Event');
    await ui.fillAndChooseFolder(bravo.title, originals, '2 photos across 1 album(s)');
    await ui.click('Start upload');
    const held = async () => (await serviceCall(service, 'GET', '/__test/hold')).held;
    await until_(async () => (await held()).length === 1, 'the flow to reach finalize', 60000);
    await app.driver.executeScript('window.scrollTo(0, 0)');
    await ui.clickContaining('Create & Upload');
    await ui.clickContaining(alpha.title);
    await ui.waitForText('Client already submitted');

    // The flow ends and hands its slug to the screen; that event's load fails.
    await serviceCall(service, 'POST', '/__test/fail', { body: { kind: 'event', status: 502, error: 'Bad gateway' } });
    await serviceCall(service, 'DELETE', '/__test/hold');
    const failed = await ui.waitForState((now) => now.error !== '', 'the failed load', 60000);
    assert.equal(failed.error, 'Bad gateway');
    assert.match(failed.title, /^Alpha Wedding/, 'the earlier details stay on show');
    assert.match(await ui.bodyText(), new RegExp(`Gallery link\\s*${service.url}/velmora-test-studio/gallery/${bravo.slug}`));
    await ui.dismissToasts();
    app.setDialogAnswers({ message: ['Delete'] });
    await (await ui.button('Delete event')).click();
    // A later click answered shows the earlier one handled: by then a deletion would have asked
    // its question (and, once done, left the screen for the dashboard).
    await app.driver.executeScript(
      "[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Copy link')?.click()",
    );
    await app.driver.wait(async () => /Link copied\.|Copy failed\.|\+ New Event/.test(await ui.bodyText()), 10000, 'the copy notice');
    assert.deepEqual(readDialogAnswers(app.dialogAnswersFile).message, ['Delete'], 'no question was asked');
    const { events } = await serviceCall(service, 'GET', '/api/events', { token });
    assert.deepEqual(events.map((e) => e.eventSlug).sort(), [alpha.slug, bravo.slug]);
    const { requests } = await serviceCall(service, 'GET', '/__test/requests');
    assert.deepEqual(requests.filter((r) => r.method === 'DELETE' && r.path.startsWith('/api/events/')), [], 'no deletion was sent');
    assert.equal((await serviceCall(service, 'GET', `/api/events/${bravo.slug}`, { token })).event.uploadStatus, 'complete');
    // Nothing else on screen acts on an event either; leaving and copying the link still work.
    const enabled = await app.driver.executeScript(
      'return Object.fromEntries([...document.querySelectorAll(".body button")].map((b) => [b.textContent.trim(), !b.disabled]))',
    );
    assert.deepEqual(enabled, {
      '← Dashboard': true,
      'Copy link': true,
      'Share on WhatsApp': false,
      'Download CSV': false,
      'Download PDF': false,
      'Reopen for client': false,
      'Convert to sharing': false,
      'Edit details': false,
      'Add cover image': false,
      'Delete event': false,
    });

    await app.screenshot('21-event-detail-failed-load');

    await ui.click('← Dashboard');
    await ui.button('+ New Event', 20000);
  });

  test('an event opened while its own flow finalizes shows it finished when the flow ends', { timeout: 120000 }, async () => {
    const park = { slug: 'park-session', title: 'Park Session' };
    const originals = path.join(work, 'Park');
    makeOriginals(originals, { Lawn: 6 }, { width: 320, height: 240 });
    const photosLine = () => app.driver.executeScript(
      "return [...document.querySelectorAll('.kv')].find((row) => row.querySelector('b')?.textContent === 'Photos')?.querySelector('span')?.textContent ?? null",
    );
    // Polls the page's "Photos" row until it reads `line`; fails naming what it read last.
    const photosRowReads = async (line, what, timeoutMs = 20000) => {
      const deadline = Date.now() + timeoutMs;
      for (let last = await photosLine(); last !== line; last = await photosLine()) {
        assert.ok(Date.now() < deadline, `timed out waiting for ${what}; the row read ${JSON.stringify(last)}`);
        await new Promise((r) => setTimeout(r, 100));
      }
    };

    await serviceCall(service, 'POST', '/__test/hold', { body: { kind: 'finalize' } });
    await ui.click('+ New Event');
    await ui.fillAndChooseFolder(park.title, originals, '6 photos across 1 album(s)');
    await ui.click('Start upload');
    const held = async () => (await serviceCall(service, 'GET', '/__test/hold')).held;
    await until_(async () => (await held()).length === 1, 'the flow to reach finalize', 60000);
    await app.driver.executeScript('window.scrollTo(0, 0)');
    await ui.clickContaining('Create & Upload');
    await ui.clickContaining(park.title);
    await photosRowReads('6 uploaded · uploading', 'the page of the running upload');

    await serviceCall(service, 'DELETE', '/__test/hold');
    await photosRowReads('6 uploaded · complete', 'the finished event on its page');
    assert.equal((await eventNowOf(park.slug)).uploadStatus, 'complete');
    assert.match((await ui.pageState()).title, /^Park Session/);
    assert.equal(fs.existsSync(path.join(originals, '__brindle_temp')), false, 'the flow ran to its end');
    await app.screenshot('21-event-detail-own-flow-finished');
  });
});
