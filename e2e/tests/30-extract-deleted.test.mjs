// Extract Deleted on the real program: a fixture originals folder, the deletion report as the
// local service makes it, preview, dry run, declined and confirmed moves, a second move and a
// report that is not a CSV file.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { devServiceAvailable, startApp, startDevService } from '../lib/index.mjs';
import { screenHelpers, serviceCall, serviceToken } from './events-fixtures.mjs';

// Photos on disk; the report lists four of them and one that is not there.
const PHOTOS = ['Ceremony/IMG_0001.jpg', 'Ceremony/Camera1/IMG_0002.JPG', 'Party/IMG_0003.jpeg', 'Party/IMG_0004.jpg'];
const REPORTED = ['Ceremony/IMG_0001', 'Ceremony/Camera1/IMG_0002', 'Party/IMG_0003', 'Party/IMG_0404'];
// Where each found photo goes: the report's name plus the matching candidate's extension.
const MOVED = {
  'Ceremony/IMG_0001.jpg': 'Ceremony/deleted/IMG_0001.jpg.jpg',
  'Ceremony/Camera1/IMG_0002.JPG': 'Ceremony/deleted/Camera1/IMG_0002.jpg.JPG',
  'Party/IMG_0003.jpeg': 'Party/deleted/IMG_0003.jpg.jpeg',
};

function listTree(root) {
  const out = {};
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else out[path.relative(root, full)] = fs.readFileSync(full).toString('hex');
    }
  };
  walk(root);
  return out;
}

// The report CSV exactly as the service's download gives it.
async function downloadReport(service) {
  const token = await serviceToken(service);
  await serviceCall(service, 'POST', '/api/events', {
    token,
    body: { title: 'Extract Test', clientName: 'Client', password: 'pw', suggestedDeliveryCount: 500, eventSlug: 'extract-test', mode: 'selection' },
  });
  await serviceCall(service, 'POST', '/__test/events/extract-test/client-deletions', { body: { photos: REPORTED } });
  return (await serviceCall(service, 'GET', '/api/events/extract-test/report.csv', { token, raw: true })).toString('utf8');
}

describe('Extract Deleted', { skip: !devServiceAvailable() && 'no local service in this checkout' }, () => {
  let service;
  let app;
  let work;
  let originals;
  let reportFile;
  let before_;

  let ui;
  const button = (text) => ui.button(text);
  const waitForText = (text) => ui.waitForText(text);
  const bodyText = () => ui.bodyText();

  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-extract-'));
    originals = path.join(work, 'Wedding');
    for (const photo of PHOTOS) {
      fs.mkdirSync(path.dirname(path.join(originals, photo)), { recursive: true });
      fs.writeFileSync(path.join(originals, photo), crypto.randomBytes(4096 + photo.length));
    }
    before_ = listTree(originals);

    service = await startDevService({ name: '30-devservice', env: { DEVSERVICE_TEST_HOOKS: '1' } });
    const csv = await downloadReport(service);
    assert.match(csv.split(/\r?\n/)[0], /album/);
    reportFile = path.join(work, 'extract-test-deletion-report.csv');
    fs.writeFileSync(reportFile, csv);

    app = await startApp({ name: '30-extract' });
    ui = screenHelpers(app);
    await ui.signIn();
    await ui.clickContaining('Extract Deleted');
    await waitForText('1 · Original folder');
  });

  after(async () => {
    await app?.stop();
    await service?.stop();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });

  test('preview and dry run change nothing on disk', async () => {
    app.setDialogAnswers({ open: [originals, reportFile] });
    await (await button('📁 Choose folder…')).click();
    await waitForText(originals);
    await (await button('📄 Choose CSV…')).click();
    await waitForText('4 deleted files listed in report.');

    await (await button('Preview matches')).click();
    await waitForText('3 files found on disk · 1 not found (will be skipped)');
    const text = await bodyText();
    assert.match(text, /Ceremony · 2/);
    assert.match(text, /Party · 1/);

    await (await button('Dry run')).click();
    await waitForText('Dry run — nothing moved. 3 would move · 1 skipped · 0 errors');
    assert.doesNotMatch(await bodyText(), /log:/);
    assert.deepEqual(listTree(originals), before_);
  });

  test('a declined confirmation moves nothing', async () => {
    app.setDialogAnswers({ confirm: [false] });
    await (await button('Move 3 files')).click();
    await waitForText('Dry run — nothing moved.');
    assert.deepEqual(listTree(originals), before_);
  });

  test('a confirmed move puts the photos into their deleted folders, byte for byte, and writes the log', async () => {
    app.setDialogAnswers({ confirm: [true] });
    await (await button('Move 3 files')).click();
    const logPath = path.join(originals, 'move-log.txt');
    await waitForText(`Done. 3 moved · 1 skipped · 0 errors · log: ${logPath}`);
    await app.screenshot('30-extract-after-move');

    const after_ = listTree(originals);
    for (const [from, to] of Object.entries(MOVED)) {
      assert.equal(after_[from], undefined, `${from} left its place`);
      assert.equal(after_[to], before_[from], `${to} holds the photo's bytes`);
    }
    assert.equal(after_['Party/IMG_0004.jpg'], before_['Party/IMG_0004.jpg'], 'an unreported photo stays');

    const log = fs.readFileSync(logPath, 'utf8');
    const lines = log.split('\n');
    assert.match(lines[0], /^Brindle move-log \u2014 unixtime \d+$/);
    assert.equal(lines[1], 'dry_run=false');
    assert.equal(lines[2], '');
    assert.ok(log.endsWith('\n'));
    const entryLines = lines.slice(3, -1);
    assert.equal(entryLines.length, 4);
    assert.equal(entryLines[0], `MOVED: ${path.join(originals, 'Ceremony/IMG_0001.jpg')} -> ${path.join(originals, MOVED['Ceremony/IMG_0001.jpg'])}`);
    assert.equal(entryLines.filter((l) => l.startsWith('MOVED: ')).length, 3);
    assert.equal(entryLines[3], 'SKIP (not found): Party/IMG_0404.jpg');
  });

  test('a second move skips everything and replaces the log', async () => {
    const logPath = path.join(originals, 'move-log.txt');
    const first = fs.readFileSync(logPath, 'utf8');
    app.setDialogAnswers({ confirm: [true] });
    await (await button('Move 3 files')).click();
    await waitForText('Done. 0 moved · 4 skipped · 0 errors');
    const second = fs.readFileSync(logPath, 'utf8');
    assert.notEqual(second, first);
    assert.equal(second.split('\n').filter((l) => l.startsWith('SKIP (not found): ')).length, 4);
    assert.equal(second.split('\n').filter((l) => l.startsWith('MOVED')).length, 0);
  });

  test('a report that is not a CSV file shows the host message and drops the entries', async () => {
    const pdf = path.join(work, 'report.pdf');
    fs.writeFileSync(pdf, '%PDF-1.4\n');
    app.setDialogAnswers({ open: [pdf] });
    await (await button('📄 Choose CSV…')).click();
    await waitForText('Please provide the CSV report (Download CSV from the dashboard).');
    const text = await bodyText();
    assert.doesNotMatch(text, /deleted files listed in report/);
    assert.doesNotMatch(text, /3 · Preview & move/);
  });
});
