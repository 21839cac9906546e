import { describe, expect, it } from 'vitest';
import {
  debugLine,
  existingEventDialog,
  newEventBody,
  photoLimit,
  progressLine,
  progressPercent,
  scanProblem,
  scanSummary,
  startProblem,
  tempRecordBytes,
  tempRecordSlug,
} from './newEventRules.js';

const scanOf = (over = {}) => ({ albums: [{ album: 'A', count: 3 }], total: 3, has_temp: false, conflicts: [], ...over });

describe('photo limit', () => {
  it.each([
    [undefined, 1000],
    [null, 1000],
    [{}, 1000],
    [{ maxPhotosPerEvent: 0 }, 1000],
    [{ maxPhotosPerEvent: 250 }, 250],
  ])('meInfo %j gives %i', (meInfo, limit) => {
    expect(photoLimit(meInfo)).toBe(limit);
  });
});

describe('progress', () => {
  it.each([
    [{ done: 0, total: 0 }, 0],
    [{ done: 5, total: 0 }, 0],
    [{ done: 1, total: 8 }, 13], // 12.5 rounds up
    [{ done: 1, total: 3 }, 33],
    [{ done: 2, total: 3 }, 67],
    [{ done: 61, total: 61 }, 100],
    [{ done: 23, total: 40 }, 58], // 57.5, which floating point computes as 57.49…
    [{ done: 7, total: 200 }, 4], // 3.5
  ])('%j is %i percent', (progress, percent) => {
    expect(progressPercent(progress)).toBe(percent);
  });

  it('is the nearest whole percent, halves upwards, for every pair up to 2000 files', () => {
    const wrong = [];
    for (let total = 1; total <= 2000; total += 1) {
      for (let done = 0; done <= total; done += 1) {
        const percent = progressPercent({ done, total });
        // 100·done/total − percent lies in [−½, ½): a half rounds upwards.
        const twiceOff = 2 * (100 * done - percent * total);
        if (twiceOff >= total || twiceOff < -total) wrong.push([done, total, percent]);
      }
    }
    expect(wrong).toEqual([]);
  });

  it.each([
    [{ done: 3, total: 10, album: 'Ceremony' }, '3 / 10 · Ceremony · 30%'],
    [{ done: 3, total: 10, album: '' }, '3 / 10 · 30%'],
    [{ done: 7, total: 61, current: 'A/x_view.webp' }, '7 / 61 · 11%'],
  ])('line for %j', (progress, line) => {
    expect(progressLine(progress)).toBe(line);
  });
});

describe('scan summary and checks', () => {
  it.each([
    [scanOf(), '3 photos across 1 album(s)'],
    [scanOf({ has_temp: true }), '3 photos across 1 album(s) · previous attempt found (will resume)'],
    [scanOf({ albums: [], total: 0 }), '0 photos across 0 album(s)'],
  ])('summary of %j', (scan, text) => {
    expect(scanSummary(scan)).toBe(text);
  });

  it.each([
    ['fine', scanOf(), 10, null],
    ['reserved names first, in the host order', scanOf({ conflicts: ['previews', 'deleted'], total: 0 }), 10,
      'Folder has reserved names: previews, deleted. Rename them first.'],
    ['no photos', scanOf({ albums: [], total: 0 }), 10, 'No JPEGs found in this folder (or its album subfolders).'],
    ['exactly the limit', scanOf({ total: 10 }), 10, null],
    ['one above the limit', scanOf({ total: 11 }), 10,
      'This folder has 11 photos, but your plan allows 10 per event. Remove some or ask your admin to raise the limit.'],
  ])('%s', (_name, scan, limit, message) => {
    expect(scanProblem(scan, limit)).toBe(message);
  });
});

describe('start validation', () => {
  const ready = { title: 'Ann & Bo', folder: '/p', scan: scanOf(), limit: 10 };
  it.each([
    ['ready', {}, null],
    ['blank title', { title: '  \t ' }, 'Enter an event title.'],
    ['title is checked before the folder', { title: '', folder: '' }, 'Enter an event title.'],
    ['no folder', { folder: '' }, 'Pick a folder with album subfolders of JPEGs.'],
    ['no scan result', { scan: null }, 'Pick a folder with album subfolders of JPEGs.'],
    ['no photos', { scan: scanOf({ total: 0 }) }, 'Pick a folder with album subfolders of JPEGs.'],
    ['reserved names', { scan: scanOf({ conflicts: ['previews'] }) }, 'Resolve reserved folder names first.'],
    ['above the limit', { scan: scanOf({ total: 11 }) }, 'This event exceeds your 10-photo limit (11 found).'],
    ['exactly the limit', { scan: scanOf({ total: 10 }) }, null],
  ])('%s', (_name, over, message) => {
    expect(startProblem({ ...ready, ...over })).toBe(message);
  });
});

describe('creation body', () => {
  it('keeps the title untrimmed and the fields in the service order', () => {
    const body = newEventBody({
      mode: 'sharing',
      slug: 'ann-bo',
      suggestedDeliveryCount: '',
      password: 'abc234',
      clientName: 'Ann',
      title: ' Ann & Bo ',
    });
    expect(JSON.stringify(body)).toBe(
      '{"title":" Ann & Bo ","clientName":"Ann","password":"abc234","suggestedDeliveryCount":0,"eventSlug":"ann-bo","mode":"sharing"}',
    );
  });
});

describe('log and error texts', () => {
  it('prefixes a UTC timestamp with milliseconds', () => {
    expect(debugLine('start slug=x', new Date(Date.UTC(2024, 0, 2, 3, 4, 5, 6)))).toBe(
      '2024-01-02T03:04:05.006Z start slug=x',
    );
    expect(debugLine('x').split(' ')[0]).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it('keeps a multi-line error on one log line', () => {
    const line = debugLine('ERROR: tus: failed, response text: {"error":"x"}\n\r\nend\r', new Date(0));
    expect(line).toBe('1970-01-01T00:00:00.000Z ERROR: tus: failed, response text: {"error":"x"}  end ');
  });
});

describe('the question before uploading into an existing event', () => {
  const upload = 'Upload these photos into it?';
  it.each([
    [{ title: 'Cleo & Dan', clientName: 'Cleo', totalPhotos: 120 }, `An event named Cleo & Dan for Cleo already exists with 120 photos. ${upload}`],
    [{ title: 'Cleo & Dan', clientName: 'Cleo', totalPhotos: 1 }, `An event named Cleo & Dan for Cleo already exists with 1 photo. ${upload}`],
    [{ title: 'Cleo & Dan', totalPhotos: 0 }, `An event named Cleo & Dan already exists with 0 photos. ${upload}`],
    [{ title: 'Cleo & Dan', clientName: 'Cleo' }, `An event named Cleo & Dan for Cleo already exists. ${upload}`],
    // What the probe does not give, or gives in another form, is left out.
    [{ title: 'Cleo & Dan', clientName: '  ', totalPhotos: '12' }, `An event named Cleo & Dan already exists. ${upload}`],
    [{ clientName: 'Cleo', totalPhotos: 3 }, `An event named cleo-dan for Cleo already exists with 3 photos. ${upload}`],
    [{}, `An event named cleo-dan already exists. ${upload}`],
  ])('%j asks %j', (event, question) => {
    expect(existingEventDialog(event, 'cleo-dan')).toEqual({ question, title: 'Event already exists', okLabel: 'Upload' });
  });
});

describe('the temp folder\'s record of its event', () => {
  const bytesOf = (text) => new TextEncoder().encode(text);
  it.each([
    ['a slug', 'birch-day'],
    ['the empty slug', ''],
    ['a slug with quotes and non-ASCII letters', 'a"b\\c-ü'],
  ])('names again what it was written with: %s', (_name, slug) => {
    expect(tempRecordSlug(tempRecordBytes(slug))).toBe(slug);
  });

  it('is one small JSON object', () => {
    expect(new TextDecoder().decode(tempRecordBytes('birch-day'))).toBe('{"eventSlug":"birch-day"}');
  });

  it.each([
    ['an empty file', new Uint8Array()],
    ['text that is no JSON', bytesOf('birch-day')],
    ['a record cut short', bytesOf('{"eventSlug":"bir')],
    ['bytes that are no UTF-8', new Uint8Array([0x7b, 0x22, 0xff, 0x22, 0x7d])],
    ['JSON null', bytesOf('null')],
    ['a bare text', bytesOf('"birch-day"')],
    ['an object without the slug', bytesOf('{"event":"birch-day"}')],
    ['a slug that is no text', bytesOf('{"eventSlug":42}')],
    ['an array', bytesOf('[{"eventSlug":"birch-day"}]')],
  ])('names no event when it holds %s', (_name, bytes) => {
    expect(tempRecordSlug(bytes)).toBeNull();
  });
});
