import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { setBaseUrl, setToken } from './api.js';
import { startDevService } from './test-support/devservice.js';
import { hostReadBytes, installShellStub, removeShellStub } from './test-support/shellStub.js';
import { tempFolderName, uploadFingerprint, uploadTempFiles } from './uploader.js';

// The web view's build of the upload library (its package's browser field: XHR and web
// storage); the test runner alone would load its Node build.
vi.mock('tus-js-client', () => import('tus-js-client/lib.esm/browser/index.js'));

const chunk = 6291456;
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const folders = [];

// An originals folder whose temp folder holds the given files (relative path → bytes).
function tempFolder(files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-upload-'));
  folders.push(folder);
  for (const [relpath, bytes] of Object.entries(files)) {
    const file = path.join(folder, tempFolderName, ...relpath.split('/'));
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, bytes);
  }
  return folder;
}

const resumeRecords = () =>
  Object.keys(localStorage)
    .filter((key) => key.startsWith('tus::'))
    .map((key) => JSON.parse(localStorage.getItem(key)));

const tusRequests = async (service) =>
  (await service.hook('GET', '/requests')).requests.filter(
    (r) => r.path.startsWith('/api/tus') && r.method !== 'OPTIONS',
  );

const uploadsOf = async (service, slug) =>
  Object.fromEntries(
    (await service.hook('GET', `/uploads?event=${slug}`)).uploads.map((u) => [u.relpath, u]),
  );

beforeEach(() => {
  localStorage.clear();
  installShellStub({ read_bytes: hostReadBytes });
});

afterEach(() => {
  removeShellStub();
});

afterAll(() => {
  for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
});

describe('uploadTempFiles before any upload', () => {
  test('reads from the temp folder joined with "/", a "\\" in the folder\'s name kept as it is', async () => {
    const shell = installShellStub({ read_bytes: () => { throw 'read failed'; } });
    await expect(uploadTempFiles('/shoots/Smith\\Jones', ['A/IMG_1_view.webp'], 'ev')).rejects.toBe('read failed');
    expect(shell.invokeBytes).toHaveBeenCalledWith('read_bytes', {
      path: '/shoots/Smith\\Jones/__brindle_temp/A/IMG_1_view.webp',
    });
  });

  test('a raised signal rejects with "Upload cancelled." before reading anything', async () => {
    const shell = installShellStub({ read_bytes: hostReadBytes });
    const controller = new AbortController();
    controller.abort();
    await expect(
      uploadTempFiles('/x', ['a.webp'], 'ev', { signal: controller.signal }),
    ).rejects.toThrow('Upload cancelled.');
    expect(shell.invoke).not.toHaveBeenCalled();
    expect(shell.invokeBytes).not.toHaveBeenCalled();
  });

  test('an empty list resolves at once without progress', async () => {
    const onProgress = vi.fn();
    await expect(uploadTempFiles('/x', [], 'ev', { onProgress })).resolves.toBeUndefined();
    expect(onProgress).not.toHaveBeenCalled();
  });

  test('fingerprints differ in each of their five values and never prefix one another', () => {
    const file = { slug: 'ev', relpath: 'A/1_view.webp', filetype: 'image/webp', size: 10, endpoint: 'https://s/api/tus' };
    const variants = [
      file,
      { ...file, slug: 'ev2' },
      { ...file, relpath: 'A/2_view.webp' },
      { ...file, filetype: 'application/json' },
      { ...file, size: 11 },
      { ...file, endpoint: 'https://t/api/tus' },
      // Values that would run together if the parts were joined carelessly.
      { ...file, slug: 'ev::A', relpath: '1_view.webp' },
    ];
    const keys = variants.map((v) => `tus::${uploadFingerprint(v)}::`);
    expect(new Set(keys).size).toBe(variants.length);
    for (const a of keys) for (const b of keys) if (a !== b) expect(b.startsWith(a)).toBe(false);
    expect(uploadFingerprint({ ...file })).toBe(uploadFingerprint(file));
  });
});

describe('uploadTempFiles against the local service', () => {
  let service;
  let token;

  beforeAll(async () => {
    service = await startDevService();
    token = await service.signIn();
    for (const slug of ['wedding', 'second-event']) await service.createEvent(token, slug);
  }, 30000);

  afterAll(async () => {
    await service?.stop();
  });

  beforeEach(async () => {
    setBaseUrl(service.url);
    setToken(token);
    await service.hook('DELETE', '/requests');
  });

  test('files every upload under its event and relative path with its type, one after another', async () => {
    const files = {
      'A/IMG_1_thumb.webp': crypto.randomBytes(3000),
      'A/IMG_1_view.webp': crypto.randomBytes(20000),
      'Photos/IMG_9_thumb.webp': crypto.randomBytes(10),
      '_dims.json': Buffer.from('{"A/IMG_1":[400,300]}'),
    };
    const folder = tempFolder(files);
    const progress = [];
    await uploadTempFiles(folder, Object.keys(files), 'wedding', { onProgress: (p) => progress.push(p) });

    expect(progress).toEqual(
      Object.keys(files).map((current, i) => ({ done: i + 1, total: 4, current })),
    );
    const uploads = await uploadsOf(service, 'wedding');
    for (const [relpath, bytes] of Object.entries(files)) {
      expect(uploads[relpath]).toMatchObject({
        event: 'wedding',
        filetype: relpath.endsWith('.json') ? 'application/json' : 'image/webp',
        size: bytes.length,
        sha256: sha256(bytes),
      });
    }
    expect(resumeRecords()).toEqual([]);
    const creations = (await tusRequests(service)).filter((r) => r.method === 'POST');
    expect(creations.map((r) => Number(r.uploadLength))).toEqual(Object.values(files).map((b) => b.length));
  });

  test('a file that cannot be read stops the call with the host text after the files before it', async () => {
    const folder = tempFolder({ 'ok.webp': crypto.randomBytes(50) });
    const failure = await uploadTempFiles(folder, ['ok.webp', 'missing.webp', 'never.webp'], 'second-event').catch(
      (e) => e,
    );
    expect(failure).toBe(
      `read ${path.join(folder, tempFolderName, 'missing.webp')}: No such file or directory (os error 2)`,
    );
    expect(Object.keys(await uploadsOf(service, 'second-event'))).toEqual(['ok.webp']);
  });

  describe('reading the next file while one uploads', () => {
    // Reads and finished uploads in the order they happen.
    function logged(log) {
      installShellStub({
        read_bytes: (args) => {
          log.push(`read ${path.basename(args.path)}`);
          return hostReadBytes(args);
        },
      });
      return (p) => log.push(`uploaded ${p.current}`);
    }

    test('reads at most one file ahead and sends every file whole, in the given order', async () => {
      const files = Object.fromEntries(['a', 'b', 'c', 'd'].map((n, i) => [`${n}.webp`, crypto.randomBytes(100 * (i + 1))]));
      const folder = tempFolder(files);
      const log = [];
      await uploadTempFiles(folder, Object.keys(files), 'wedding', { onProgress: logged(log) });

      expect(log).toEqual([
        'read a.webp', 'read b.webp', 'uploaded a.webp',
        'read c.webp', 'uploaded b.webp',
        'read d.webp', 'uploaded c.webp',
        'uploaded d.webp',
      ]);
      expect((await tusRequests(service)).map((r) => [r.method, r.uploadOffset ?? r.uploadLength])).toEqual(
        Object.values(files).flatMap((b) => [['POST', String(b.length)], ['PATCH', '0']]),
      );
      const uploads = await uploadsOf(service, 'wedding');
      for (const [relpath, bytes] of Object.entries(files)) expect(uploads[relpath].sha256).toBe(sha256(bytes));
    });

    test('a next file that cannot be read fails at its own turn, with nothing of it sent', async () => {
      const folder = tempFolder({ 'ok.webp': crypto.randomBytes(70) });
      const log = [];
      const failure = await uploadTempFiles(folder, ['ok.webp', 'gone.webp', 'later.webp'], 'second-event', {
        onProgress: logged(log),
      }).catch((e) => e);

      expect(failure).toBe(`read ${path.join(folder, tempFolderName, 'gone.webp')}: No such file or directory (os error 2)`);
      expect(log).toEqual(['read ok.webp', 'read gone.webp', 'uploaded ok.webp']);
      expect((await tusRequests(service)).map((r) => [r.method, r.uploadOffset ?? r.uploadLength])).toEqual([
        ['POST', '70'],
        ['PATCH', '0'],
      ]);
    });

    test('a failed upload, or a raised signal, wins over the next file\'s failed read', async () => {
      const folder = tempFolder({ 'x.webp': crypto.randomBytes(40) });
      setToken(null);
      await expect(uploadTempFiles(folder, ['x.webp', 'gone.webp'], 'wedding')).rejects.toThrow(/response code: 401/);

      setToken(token);
      const controller = new AbortController();
      const log = [];
      const onUploaded = logged(log);
      await expect(
        uploadTempFiles(folder, ['x.webp', 'gone.webp'], 'wedding', {
          signal: controller.signal,
          onProgress: (p) => {
            onUploaded(p);
            controller.abort();
          },
        }),
      ).rejects.toThrow('Upload cancelled.');
      expect(log).toEqual(['read x.webp', 'read gone.webp', 'uploaded x.webp']);
    });
  });

  test('keeps the headers taken at the start, even when the session ends during the call', async () => {
    const folder = tempFolder({ '1.webp': crypto.randomBytes(40), '2.webp': crypto.randomBytes(40) });
    await uploadTempFiles(folder, ['1.webp', '2.webp'], 'second-event', { onProgress: () => setToken(null) });
    expect(Object.keys(await uploadsOf(service, 'second-event'))).toEqual(expect.arrayContaining(['1.webp', '2.webp']));
  });

  test('without a token the refusal is not retried and the call rejects', async () => {
    setToken(null);
    const folder = tempFolder({ 'x.webp': crypto.randomBytes(40) });
    await expect(uploadTempFiles(folder, ['x.webp'], 'wedding')).rejects.toThrow(/response code: 401/);
    expect((await tusRequests(service)).map((r) => r.method)).toEqual(['POST']);
  });

  test('an "http://" resume record is never resumed: the file starts over under a new record', async () => {
    const bytes = crypto.randomBytes(chunk + 1000);
    const folder = tempFolder({ 'big_view.webp': bytes });
    await service.hook('POST', '/cut-after-first-chunk', {});
    await expect(uploadTempFiles(folder, ['big_view.webp'], 'wedding')).rejects.toThrow(/response code: 400/);
    const [leftOver] = resumeRecords();
    expect(leftOver.uploadUrl).toMatch(/^http:\/\//);

    await service.hook('DELETE', '/requests');
    await uploadTempFiles(folder, ['big_view.webp'], 'wedding');

    const requests = await tusRequests(service);
    expect(requests.some((r) => r.method === 'HEAD')).toBe(false);
    expect(requests.map((r) => [r.method, r.uploadOffset ?? r.uploadLength])).toEqual([
      ['POST', String(bytes.length)],
      ['PATCH', '0'],
      ['PATCH', String(chunk)],
    ]);
    expect(resumeRecords()).toEqual([leftOver]);
    expect((await uploadsOf(service, 'wedding'))['big_view.webp'].sha256).toBe(sha256(bytes));
  }, 60000);
});

describe('resuming over HTTPS', () => {
  let service;
  let token;

  beforeAll(async () => {
    service = await startDevService({ tls: true });
    token = await service.signIn();
    await service.createEvent(token, 'gala');
  }, 30000);

  afterAll(async () => {
    await service?.stop();
  });

  beforeEach(async () => {
    setBaseUrl(service.url);
    setToken(token);
    await service.hook('DELETE', '/requests');
  });

  test('an upload cut off after its first chunk continues from the service\'s offset in the next call', async () => {
    const files = {
      'A/1_thumb.webp': crypto.randomBytes(2000),
      'A/1_view.webp': crypto.randomBytes(chunk + 4096),
      '_dims.json': Buffer.from('{"A/1":[400,266]}'),
    };
    const folder = tempFolder(files);
    const relpaths = Object.keys(files);
    await service.hook('POST', '/cut-after-first-chunk', {});
    const progress = [];
    await expect(
      uploadTempFiles(folder, relpaths, 'gala', { onProgress: (p) => progress.push(p.current) }),
    ).rejects.toThrow(/failed|unexpected response/);
    expect(progress).toEqual(['A/1_thumb.webp']);
    expect(Object.keys(await uploadsOf(service, 'gala'))).toEqual(['A/1_thumb.webp']);

    const [record] = resumeRecords();
    expect(record.uploadUrl).toMatch(/^https:\/\//);
    expect(record.metadata).toEqual({ event: 'gala', relpath: 'A/1_view.webp', filetype: 'image/webp' });
    const { uploads: pending } = await service.hook('GET', '/tus-uploads');
    expect(pending).toEqual([expect.objectContaining({ offset: chunk, size: files['A/1_view.webp'].length })]);

    await service.hook('DELETE', '/requests');
    await uploadTempFiles(folder, relpaths, 'gala');

    const cutUrl = new URL(record.uploadUrl).pathname;
    expect((await tusRequests(service)).map((r) => [r.method, r.path === cutUrl, r.uploadOffset ?? r.uploadLength])).toEqual([
      ['POST', false, '2000'], // a finished file is uploaded anew
      ['PATCH', false, '0'],
      ['HEAD', true, null], // the cut file resumes where the service stopped
      ['PATCH', true, String(chunk)],
      ['POST', false, String(files['_dims.json'].length)],
      ['PATCH', false, '0'],
    ]);
    const uploads = await uploadsOf(service, 'gala');
    for (const [relpath, bytes] of Object.entries(files)) expect(uploads[relpath].sha256).toBe(sha256(bytes));
    expect(resumeRecords()).toEqual([]);
  }, 60000);

  test('two files of equal size and type never resume into each other\'s upload', async () => {
    const first = crypto.randomBytes(chunk + 10);
    const second = crypto.randomBytes(chunk + 10);
    const folder = tempFolder({ 'B/x_view.webp': first, 'B/y_view.webp': second });
    await service.hook('POST', '/cut-after-first-chunk', {});
    await expect(uploadTempFiles(folder, ['B/x_view.webp'], 'gala')).rejects.toThrow();
    const [cut] = resumeRecords();

    await service.hook('DELETE', '/requests');
    await uploadTempFiles(folder, ['B/y_view.webp'], 'gala');
    const requests = await tusRequests(service);
    expect(requests[0].method).toBe('POST');
    expect(requests.some((r) => r.path === new URL(cut.uploadUrl).pathname)).toBe(false);
    expect(resumeRecords()).toEqual([cut]);

    await uploadTempFiles(folder, ['B/x_view.webp'], 'gala');
    const uploads = await uploadsOf(service, 'gala');
    expect(uploads['B/x_view.webp'].sha256).toBe(sha256(first));
    expect(uploads['B/y_view.webp'].sha256).toBe(sha256(second));
  }, 60000);
});
