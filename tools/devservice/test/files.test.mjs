import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { reportCsv, reportPdf } from '../report.mjs';
import { startDevService } from '../server.mjs';
import { account, startService } from './helpers.mjs';

const webp = (tag) => Buffer.concat([Buffer.from('RIFF....WEBPVP8 '), Buffer.from(tag)]);

describe('tus uploads', () => {
  let service;
  let token;
  before(async () => {
    service = await startService();
  });
  after(() => service.stop());
  beforeEach(async () => {
    await service.request('POST', '/__test/reset');
    token = await service.signIn();
    await service.createEvent(token, 'ev');
  });

  test('a finished upload is filed under its event and relative path', async () => {
    const bytes = webp('view');
    const done = await service.tusUpload(token, { event: 'ev', relpath: 'Ceremony/IMG_1_view.webp', filetype: 'image/webp' }, bytes);
    assert.equal(done.status, 204);
    assert.equal(done.headers.get('upload-offset'), String(bytes.length));
    assert.deepEqual(fs.readFileSync(path.join(service.dataDir, 'files', 'ev', 'Ceremony', 'IMG_1_view.webp')), bytes);

    const { uploads } = (await service.request('GET', '/__test/uploads?event=ev')).data;
    assert.deepEqual(uploads.map((u) => [u.event, u.relpath, u.filetype, u.size]), [
      ['ev', 'Ceremony/IMG_1_view.webp', 'image/webp', bytes.length],
    ]);
    const content = await service.request('GET', '/__test/uploads/content?event=ev&relpath=Ceremony%2FIMG_1_view.webp');
    assert.deepEqual(content.bytes, bytes);
    // The partial copy is gone once filed.
    assert.deepEqual((await service.request('GET', '/__test/tus-uploads')).data, { uploads: [] });
    const event = (await service.request('GET', '/api/events/ev', { token })).data.event;
    assert.deepEqual([event.totalPhotos, event.uploadStatus], [1, 'uploading']);
  });

  test('an upload adds journal lines and leaves the snapshot as it was', async () => {
    const snapshot = fs.readFileSync(path.join(service.dataDir, 'state.json'));
    const journal = () => {
      try {
        return fs.readFileSync(path.join(service.dataDir, 'journal.jsonl'), 'utf8').split('\n').filter(Boolean);
      } catch {
        return [];
      }
    };
    const before = journal().length;
    await service.tusUpload(token, { event: 'ev', relpath: 'A/IMG_1_thumb.webp', filetype: 'image/webp' }, webp('t'));
    assert.deepEqual(fs.readFileSync(path.join(service.dataDir, 'state.json')), snapshot);
    // The upload's owner, the filed file, the owner forgotten.
    assert.equal(journal().length, before + 3);
  });

  test('a file uploaded again replaces the earlier copy', async () => {
    const meta = { event: 'ev', relpath: '_dims.json', filetype: 'application/json' };
    await service.tusUpload(token, meta, Buffer.from('{"a":[1,1]}'));
    await service.tusUpload(token, meta, Buffer.from('{"a":[2,2]}'));
    assert.equal(fs.readFileSync(path.join(service.dataDir, 'files', 'ev', '_dims.json'), 'utf8'), '{"a":[2,2]}');
  });

  const refused = [
    ['no token', null, { event: 'ev', relpath: 'a.webp', filetype: 'image/webp' }, 401],
    ['an event of nobody', 'token', { event: 'other', relpath: 'a.webp', filetype: 'image/webp' }, 404],
    ['no event', 'token', { relpath: 'a.webp', filetype: 'image/webp' }, 400],
    ['a path leaving the event', 'token', { event: 'ev', relpath: '../../state.json', filetype: 'image/webp' }, 400],
    ['an absolute path', 'token', { event: 'ev', relpath: '/tmp/x.webp', filetype: 'image/webp' }, 400],
    ['a backslash path', 'token', { event: 'ev', relpath: 'A\\..\\x.webp', filetype: 'image/webp' }, 400],
    ['a path ending in a separator', 'token', { event: 'ev', relpath: 'A/', filetype: 'image/webp' }, 400],
    ['no file type', 'token', { event: 'ev', relpath: 'a.webp' }, 400],
  ];
  for (const [name, withToken, metadata, status] of refused) {
    test(`refuses an upload with ${name}`, async () => {
      const answer = await service.tusUpload(withToken ? token : undefined, metadata, Buffer.from('x'));
      assert.equal(answer.status, status);
      assert.deepEqual((await service.request('GET', '/__test/uploads')).data, { uploads: [] });
    });
  }

  test('an armed cut refuses only the PATCH that continues past the first chunk', async () => {
    await service.request('POST', '/__test/cut-after-first-chunk', { json: { status: 403 } });
    const meta = { event: 'ev', relpath: 'big.webp', filetype: 'image/webp' };
    const created = await service.request('POST', '/api/tus', {
      token,
      headers: { 'Tus-Resumable': '1.0.0', 'Upload-Length': '8', 'Upload-Metadata': `event ${Buffer.from('ev').toString('base64')},relpath ${Buffer.from(meta.relpath).toString('base64')},filetype ${Buffer.from(meta.filetype).toString('base64')}` },
    });
    const location = created.headers.get('location');
    assert.match(location, /^\/api\/tus\/[0-9a-f]+$/);
    const patch = (offset, body) => service.request('PATCH', location, {
      token, body: Buffer.from(body),
      headers: { 'Tus-Resumable': '1.0.0', 'Upload-Offset': String(offset), 'Content-Type': 'application/offset+octet-stream' },
    });
    assert.equal((await patch(0, 'abcd')).status, 204);
    assert.equal((await patch(4, 'efgh')).status, 403);
    const head = await service.request('HEAD', location, { token, headers: { 'Tus-Resumable': '1.0.0' } });
    assert.equal(head.headers.get('upload-offset'), '4');
    assert.equal((await patch(4, 'efgh')).status, 204);
    assert.equal(fs.readFileSync(path.join(service.dataDir, 'files', 'ev', 'big.webp'), 'utf8'), 'abcdefgh');
  });
});

describe('tile pictures and deletion reports', () => {
  let service;
  let token;
  before(async () => {
    service = await startService();
  });
  after(() => service.stop());
  beforeEach(async () => {
    await service.request('POST', '/__test/reset');
    token = await service.signIn();
    await service.createEvent(token, 'ev');
  });

  test('the tile is the cover when set, else the first thumbnail, else a 404', async () => {
    assert.equal((await service.request('GET', '/api/events/ev/tile', { token })).status, 404);
    const up = (relpath, tag) => service.tusUpload(token, { event: 'ev', relpath, filetype: 'image/webp' }, webp(tag));
    await up('B/IMG_2_thumb.webp', 'b2');
    await up('A/IMG_9_view.webp', 'a9 view');
    await up('A/IMG_9_thumb.webp', 'a9');
    let tile = await service.request('GET', '/api/events/ev/tile', { token });
    assert.equal(tile.status, 200);
    assert.equal(tile.headers.get('content-type'), 'image/webp');
    assert.deepEqual(tile.bytes, webp('a9'));

    await service.request('PATCH', '/api/events/ev', { token, json: { coverImage: 'cover.webp' } });
    tile = await service.request('GET', '/api/events/ev/tile', { token });
    assert.deepEqual(tile.bytes, webp('a9')); // named but not uploaded yet
    await up('cover.webp', 'cover');
    tile = await service.request('GET', '/api/events/ev/tile', { token });
    assert.deepEqual(tile.bytes, webp('cover'));
    assert.equal((await service.request('GET', '/api/events/ev/tile')).status, 401);
  });

  test('reports exist only once the client has submitted, as CSV and PDF', async () => {
    for (const ext of ['csv', 'pdf']) {
      assert.equal((await service.request('GET', `/api/events/ev/report.${ext}`, { token })).status, 404);
    }
    await service.request('POST', '/__test/events/ev/client-deletions', {
      json: { photos: ['Ceremony/IMG_1_view.webp', 'IMG_7', { album: 'A, B', path: 'A, B/"q".jpg', filename: '"q".jpg' }] },
    });
    const csv = await service.request('GET', '/api/events/ev/report.csv', { token });
    assert.equal(csv.headers.get('content-type'), 'text/csv; charset=utf-8');
    assert.equal(
      csv.bytes.toString('utf8'),
      'album,path,filename\nCeremony,Ceremony/IMG_1.jpg,IMG_1.jpg\nPhotos,IMG_7.jpg,IMG_7.jpg\n"A, B","A, B/""q"".jpg","""q"".jpg"\n',
    );
    const pdf = await service.request('GET', '/api/events/ev/report.pdf', { token });
    assert.equal(pdf.headers.get('content-type'), 'application/pdf');
    assert.equal(pdf.bytes.subarray(0, 5).toString(), '%PDF-');
    assert.equal((await service.request('GET', '/api/events/ev/report.txt', { token })).status, 404);
    const event = (await service.request('GET', '/api/events/ev', { token })).data.event;
    assert.deepEqual([event.hasReport, event.deletedCount, event.status], [true, 3, 'submitted']);
  });

  test('the deletion hook refuses paths that leave the originals folder', async () => {
    for (const photos of [['../x'], ['/abs'], [5], 'A/1']) {
      const answer = await service.request('POST', '/__test/events/ev/client-deletions', { json: { photos } });
      assert.equal(answer.status, 400, JSON.stringify(photos));
    }
  });
});

// Checks what a PDF reader relies on: every cross-reference offset points at its object.
function assertWellFormedPdf(bytes) {
  const text = bytes.toString('latin1');
  assert.ok(text.startsWith('%PDF-1.4\n'));
  assert.ok(text.endsWith('%%EOF\n'));
  const startxref = Number(/startxref\n(\d+)\n%%EOF\n$/.exec(text)[1]);
  assert.equal(text.slice(startxref, startxref + 5), 'xref\n');
  const [, count] = /^xref\n0 (\d+)\n/.exec(text.slice(startxref));
  const rows = text.slice(startxref).split('\n').slice(3, 2 + Number(count));
  rows.forEach((row, index) => {
    const offset = Number(row.slice(0, 10));
    assert.equal(text.slice(offset, offset + `${index + 1} 0 obj`.length), `${index + 1} 0 obj`);
  });
  for (const [, length, stream] of text.matchAll(/\/Length (\d+) >>\nstream\n([\s\S]*?)endstream/g)) {
    assert.equal(Buffer.byteLength(stream, 'latin1'), Number(length));
  }
  return text;
}

describe('report files', () => {
  const event = { title: 'Anna (& Marc) — 2024 \\ Ünïcode 雪', clientName: '' };
  const entries = Array.from({ length: 130 }, (_, i) => ({ album: 'A', path: `A/IMG_${i}.jpg`, filename: `IMG_${i}.jpg` }));

  test('the PDF is well formed, escapes its texts and spreads long lists over pages', () => {
    const text = assertWellFormedPdf(reportPdf(event, entries));
    assert.match(text, /\/Count 3 >>/);
    assert.ok(text.includes('(Event: Anna \\(& Marc\\) \\227 2024 \\\\ \\334n\\357code ?)'));
    assert.ok(text.includes('(A  A/IMG_129.jpg) Tj'));
  });

  test('an empty report is one well-formed page', () => {
    const text = assertWellFormedPdf(reportPdf(event, []));
    assert.match(text, /\/Count 1 >>/);
    assert.equal(reportCsv([]), 'album,path,filename\n');
  });
});

test('events and uploaded files outlive a restart of the service', async () => {
  const service = await startService();
  const token = await service.signIn();
  await service.createEvent(token, 'kept');
  await service.tusUpload(token, { event: 'kept', relpath: 'A/1_thumb.webp', filetype: 'image/webp' }, webp('t'));
  await service.close();

  const again = await startDevService({ port: 0, dataDir: service.dataDir, testHooks: false, account: { ...account } });
  try {
    const login = await fetch(`${again.url}/api/auth/login`, {
      method: 'POST', body: JSON.stringify({ email: account.email, password: account.password }),
    });
    const fresh = (await login.json()).token;
    // Tokens are held in memory only.
    assert.equal((await fetch(`${again.url}/api/events`, { headers: { Authorization: `Bearer ${token}` } })).status, 401);
    const tile = await fetch(`${again.url}/api/events/kept/tile`, { headers: { Authorization: `Bearer ${fresh}` } });
    assert.deepEqual(Buffer.from(await tile.arrayBuffer()), webp('t'));
  } finally {
    await again.close();
    fs.rmSync(service.dataDir, { recursive: true, force: true });
  }
});
