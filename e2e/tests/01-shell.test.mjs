// The shell itself: the embedded page, the command bridge, the grants, the page security
// policy, events from the host, the dialog service under test answers, the window that stays on
// its page, the process and thread names, closing and restarting.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { programPath, readDialogAnswers, startApp } from '../lib/index.mjs';
import { writeJpeg } from './events-fixtures.mjs';

describe('the shell', () => {
  let app;
  before(async () => {
    app = await startApp({ name: '01-shell' });
  });
  after(async () => {
    await app?.stop();
  });

  test('the window shows the page of the embedded files', async () => {
    const page = await app.driver.executeScript(`return {
      title: document.title,
      href: location.href,
      root: document.getElementById('root') !== null,
      scripts: Array.from(document.querySelectorAll('script[src]'), (s) => s.src),
      styles: Array.from(document.querySelectorAll('link[rel=stylesheet]'), (l) => l.href),
      width: window.innerWidth,
      height: window.innerHeight,
    }`);
    assert.equal(page.title, 'Brindle Desktop');
    assert.equal(page.href, 'velmora://localhost/index.html');
    assert.ok(page.root, 'the root element exists');
    assert.equal(page.scripts.length, 1);
    assert.match(page.scripts[0], /^velmora:\/\/localhost\/assets\/index-[^/]+\.js$/);
    assert.equal(page.styles.length, 1);
    assert.match(page.styles[0], /^velmora:\/\/localhost\/assets\/index-[^/]+\.css$/);
    assert.deepEqual([page.width, page.height], [1040, 740], 'the configured client size');
    await app.screenshot('01-shell-window');
  });

  test('a command with a missing argument rejects with the plain text', async () => {
    const answer = await app.invoke('scan_albums', {});
    assert.deepEqual(answer, {
      ok: false,
      error: 'invalid args `folder` for command `scan_albums`: command scan_albums missing required key folder',
      errorType: 'string',
    });
  });

  test('names that are no command are refused', async () => {
    assert.equal((await app.invoke('Scan_albums', {})).error, 'Command Scan_albums not found');
    assert.equal((await app.invoke('plugin:window|close', {})).error, 'Command plugin:window|close not allowed by ACL');
  });

  test('nothing the page sends ends the program', async () => {
    const answers = await app.driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      const shell = window.velmoraShell;
      const circular = {}; circular.self = circular;
      const calls = [
        ['scan_albums', circular], ['scan_albums', () => 1], ['scan_albums', { n: 10n }], ['scan_albums', null],
        ['scan_albums', [1, 2]], ['scan_albums', 'folder'], ['scan_albums', new Uint8Array([1, 2])],
        ['write_bytes', { path: 5, bytes: 'x' }], ['plugin:event|listen', { event: 1 }], [42, {}], ['plugin:', {}],
        ['plugin:dialog|open', { options: 7 }], ['plugin:dialog|message', { message: ['x'] }],
      ];
      Promise.all(calls.map(([name, args]) => shell.invoke(name, args).then(
        (value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error), type: typeof error }))))
        .then((results) => {
          // Calls without the command key are dropped: the channel's own promise settles empty.
          const channel = window.webkit.messageHandlers.velmora;
          return Promise.all([channel.postMessage('no key'), channel.postMessage({ key: 'wrong', name: 'scan_albums', body: '{}' })])
            .then((dropped) => done({ results, dropped }));
        })
        .catch((e) => done({ failed: String(e) }));`);
    assert.equal(answers.failed, undefined, answers.failed);
    for (const result of answers.results) {
      assert.equal(result.ok, false, JSON.stringify(result));
      assert.equal(result.type, 'string', JSON.stringify(result));
    }
    const texts = answers.results.map((r) => r.error);
    const badBody = 'Command scan_albums was called with a body that is not valid JSON';
    assert.deepEqual(texts.slice(0, 3), [badBody, badBody, badBody]);
    const missing = 'invalid args `folder` for command `scan_albums`: command scan_albums missing required key folder';
    assert.deepEqual(texts.slice(3, 6), [missing, missing, missing]);
    assert.equal(texts[6], 'invalid args `folder` for command `scan_albums`: command scan_albums expected a value for key folder but the IPC call used a bytes payload');
    assert.equal(texts[7], 'invalid args `path` for command `write_bytes`: invalid type: integer `5`, expected a string');
    assert.equal(texts[8], 'invalid args `event` for command `listen`: invalid type: integer `1`, expected a string');
    assert.equal(texts[9], 'Command 42 not found');
    assert.equal(texts[10], 'Command plugin: not allowed by ACL');
    assert.match(texts[11], /^invalid args `options` for command `open`: /);
    assert.match(texts[12], /^invalid args `message` for command `message`: /);
    assert.deepEqual(answers.dropped, [null, null]);
    assert.deepEqual(await app.invoke('plugin:app|version', {}), { ok: true, value: '2.0.0' }, 'still answering');
    const log = app.programLog();
    assert.match(log, /dropped a command call that carried no command key/);
    assert.match(log, /dropped a command call with a wrong command key/);
  });

  test('the host name query is refused by the grants', async () => {
    const answer = await app.invoke('plugin:os|hostname', {});
    assert.deepEqual(answer, { ok: false, error: 'Command plugin:os|hostname not allowed by ACL', errorType: 'string' });
  });

  test('application version and OS constants', async () => {
    assert.deepEqual(await app.invoke('plugin:app|version', {}), { ok: true, value: '2.0.0' });
    assert.deepEqual(await app.invoke('plugin:os|platform', {}), { ok: true, value: 'linux' });
    const constants = await app.driver.executeScript(
      'return { os: window.velmoraShell.os, frozen: Object.isFrozen(window.velmoraShell) && Object.isFrozen(window.velmoraShell.os) }',
    );
    assert.ok(constants.frozen);
    assert.equal(constants.os.eol, '\n');
    assert.equal(constants.os.type, 'linux');
    assert.equal(constants.os.platform, 'linux');
    assert.equal(constants.os.family, 'linux');
    assert.equal(constants.os.exeExtension, '');
    assert.equal(constants.os.version, os.release());
  });

  test('the page security policy blocks an inline script', async () => {
    const result = await app.driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      let violated = null;
      document.addEventListener('securitypolicyviolation', (e) => { violated = e.violatedDirective; }, { once: true });
      const script = document.createElement('script');
      script.textContent = 'window.__inlineScriptRan = true;';
      document.head.appendChild(script);
      setTimeout(() => done({ ran: window.__inlineScriptRan === true, violated }), 300);`);
    assert.equal(result.ran, false);
    assert.match(String(result.violated), /^script-src/);
  });

  test('the shell service opens nothing its rule refuses', async () => {
    for (const target of ['tel:+4930123456', 'https://x', '/etc/passwd', 'file:///etc/passwd']) {
      const answer = await app.invoke('plugin:shell|open', { path: target });
      assert.equal(answer.ok, false, target);
      assert.equal(answer.errorType, 'string', target);
      assert.ok(answer.error.includes(target), answer.error);
    }
  });

  test('dialogs take the answers file', async () => {
    app.setDialogAnswers({ open: ['/picked/folder', null], save: ['/saved/report.csv'], message: ['Delete'], confirm: [true, false] });
    const options = { title: 'Select your originals folder', directory: true, multiple: false, filters: [] };
    assert.deepEqual(await app.invoke('plugin:dialog|open', { options }), { ok: true, value: '/picked/folder' });
    assert.deepEqual(await app.invoke('plugin:dialog|open', { options }), { ok: true, value: null });
    assert.deepEqual(await app.invoke('plugin:dialog|save', { options: { defaultPath: 'report.csv' } }), {
      ok: true,
      value: '/saved/report.csv',
    });
    const question = { message: 'Delete this event?', title: 'Please confirm', kind: 'warning', buttons: { ok: 'Delete', cancel: 'Keep' } };
    assert.deepEqual(await app.invoke('plugin:dialog|message', question), { ok: true, value: 'Delete' });
    assert.deepEqual(await app.invoke('plugin:dialog|message', question), { ok: true, value: 'Keep' }, 'none left: closed');
    const boxes = await app.driver.executeScript('window.alert("noted"); return [confirm("a?"), confirm("b?"), confirm("c?")]');
    assert.deepEqual(boxes, [true, false, false]);
    assert.deepEqual(readDialogAnswers(app.dialogAnswersFile), { open: [], save: [], message: [], confirm: [] });
  });

  test('compression progress reaches the page listener', async () => {
    const originals = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-e2e-originals-'));
    try {
      // Two small JPEG photos, drawn by the page itself and written through the host.
      const jpeg = await app.driver.executeScript(`const canvas = document.createElement('canvas');
        canvas.width = 64; canvas.height = 48;
        const g = canvas.getContext('2d'); g.fillStyle = '#3a65c8'; g.fillRect(0, 0, 64, 48);
        g.fillStyle = '#e8a030'; g.fillRect(8, 8, 20, 30);
        const text = atob(canvas.toDataURL('image/jpeg', 0.9).split(',')[1]);
        return Array.from(text, (c) => c.charCodeAt(0));`);
      for (const name of ['IMG_1.jpg', 'IMG_2.jpg']) {
        fs.mkdirSync(path.join(originals, 'Album'), { recursive: true });
        const written = await app.invoke('write_bytes', { path: path.join(originals, 'Album', name), bytes: jpeg });
        assert.deepEqual(written, { ok: true, value: null });
      }
      const run = await app.driver.executeAsyncScript(`const [folder, done] = arguments;
        const shell = window.velmoraShell;
        const events = [];
        const handler = shell.registerCallback((e) => events.push(e));
        shell.invoke('plugin:event|listen', { event: 'compress-progress', target: { kind: 'Any' }, handler })
          .then((listener) => shell.invoke('compress_event', { folder, thumbW: 32, thumbQ: 70, viewW: 48, viewQ: 75 })
            .then((result) => shell.invoke('plugin:event|unlisten', { event: 'compress-progress', eventId: listener })
              .then(() => done({ listener, result, events }))))
          .catch((error) => done({ error, events }));`, originals);
      assert.equal(run.error, undefined, String(run.error));
      assert.equal(run.result.total, 2);
      assert.equal(run.events.length, 2);
      assert.deepEqual(run.events.map((e) => [e.event, e.id, e.payload.done, e.payload.total, e.payload.album]), [
        ['compress-progress', run.listener, 1, 2, 'Album'],
        ['compress-progress', run.listener, 2, 2, 'Album'],
      ]);
    } finally {
      fs.rmSync(originals, { recursive: true, force: true });
    }
  });

  test('the window stays on its own page', async () => {
    await app.driver.executeScript('window.__samePage = true;');
    const attempts = [
      'location.href = "https://example.com/"',
      'location.assign("http://127.0.0.1:9/")',
      'location.replace("file:///etc/passwd")',
      'location.href = "velmora://localhost.example/index.html"',
      `const a = document.createElement('a'); a.href = 'http://127.0.0.1:9/clicked'; document.body.appendChild(a); a.click(); a.remove()`,
    ];
    for (const attempt of attempts) {
      await app.driver.executeScript(attempt);
      await new Promise((r) => setTimeout(r, 300));
      const page = await app.driver.executeScript('return { href: location.href, same: window.__samePage === true }');
      assert.deepEqual(page, { href: 'velmora://localhost/index.html', same: true }, attempt);
    }
    assert.deepEqual(await app.invoke('plugin:app|version', {}), { ok: true, value: '2.0.0' }, 'the bridge still answers');
  });

  test('the file-system service refuses both halves of the web view profile', async () => {
    const identifier = 'io.velmora.desktopapp';
    for (const half of [path.join(app.dataRoot, 'data', identifier, 'webview'), path.join(app.dataRoot, 'cache', identifier, 'webview')]) {
      for (const target of [half, path.join(half, 'inner', 'file')]) {
        for (const command of ['exists', 'read_dir', 'read_file']) {
          assert.deepEqual(await app.invoke(`plugin:fs|${command}`, { path: target }), {
            ok: false,
            error: `Path ${target} is outside the file system scope`,
            errorType: 'string',
          }, `${command} ${target}`);
        }
      }
    }
    const beside = path.join(app.dataRoot, 'cache', identifier);
    assert.equal((await app.invoke('plugin:fs|exists', { path: beside })).ok, true, 'the cache folder itself is in scope');
  });

  test('the file-system service judges what a link leads to, ".." after the link', async () => {
    const data = path.join(app.dataRoot, 'data', 'io.velmora.desktopapp');
    fs.mkdirSync(path.join(data, 'notes'), { recursive: true });
    const links = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-e2e-links-'));
    try {
      fs.symlinkSync(path.join(data, 'notes'), path.join(links, 'notes'));
      fs.symlinkSync(path.join(data, 'webview', 'injected.js'), path.join(links, 'dangling'));
      const calls = [
        // Written out: path.join would take the ".." away before the program sees it.
        ['read_dir', { path: `${links}/notes/../webview` }],
        ['exists', { path: `${links}/notes/../webview` }],
        ['write_file', { path: `${links}/notes/../webview/injected.js`, data: [1, 2] }],
        ['write_file', { path: path.join(links, 'dangling'), data: [1, 2] }],
      ];
      for (const [command, args] of calls) {
        assert.deepEqual(await app.invoke(`plugin:fs|${command}`, args), {
          ok: false,
          error: `Path ${args.path} is outside the file system scope`,
          errorType: 'string',
        }, `${command} ${args.path}`);
      }
      assert.equal(fs.existsSync(path.join(data, 'webview', 'injected.js')), false, 'nothing was written into the profile');
      assert.deepEqual(await app.invoke('plugin:fs|write_file', { path: `${links}/notes/../notes/a.txt`, data: [104, 105] }),
        { ok: true, value: null }, 'a link that stays outside the profile leads where the system takes it');
      assert.equal(fs.readFileSync(path.join(data, 'notes', 'a.txt'), 'utf8'), 'hi');
    } finally {
      fs.rmSync(links, { recursive: true, force: true });
    }
  });

  test('no path from the page reaches the web view profile, nor learns what it holds', async () => {
    const identifier = 'io.velmora.desktopapp';
    const dataFolder = path.join(app.dataRoot, 'data', identifier);
    const halves = [path.join(dataFolder, 'webview'), path.join(app.dataRoot, 'cache', identifier, 'webview')];
    const refusal = 'Refused: the path leads into the web view\'s profile';
    const refused = (error) => ({ ok: false, error, errorType: 'string' });
    try {
      for (const half of halves) {
        fs.mkdirSync(path.join(half, 'e2e-probe'), { recursive: true });
        fs.writeFileSync(path.join(half, 'e2e-probe.txt'), 'secret');
        const file = path.join(half, 'e2e-probe.txt');
        assert.deepEqual(await app.invoke('read_bytes', { path: file }), refused(`read ${file}: ${refusal}`));
        const injected = path.join(half, 'injected', 'evil.js');
        assert.deepEqual(await app.invoke('write_bytes', { path: injected, bytes: [1] }), refused(`write ${injected}: ${refusal}`));
        assert.deepEqual(await app.invoke('debug_log', { folder: half, line: 'x' }), refused(refusal));
        assert.equal(fs.existsSync(path.join(half, 'injected')), false, 'nothing was made in the profile');
        assert.equal(fs.existsSync(path.join(half, 'brindle-debug.log')), false, 'no log was made in the profile');
        // A folder, a missing name and a file of the profile, each passed through: all answer alike.
        for (const probe of [`${half}/e2e-probe/../..`, `${half}/nosuchthing/../..`, `${half}/e2e-probe.txt/../..`]) {
          assert.deepEqual(await app.invoke('plugin:fs|read_dir', { path: probe }),
            refused(`Path ${probe} is outside the file system scope`), probe);
          assert.deepEqual(await app.invoke('read_bytes', { path: probe }), refused(`read ${probe}: ${refusal}`), probe);
        }
      }
      const beside = path.join(dataFolder, 'e2e-beside.bin');
      assert.deepEqual(await app.invoke('write_bytes', { path: beside, bytes: [1, 2] }), { ok: true, value: null });
      assert.deepEqual(await app.invoke('read_bytes', { path: beside }), { ok: true, value: [1, 2] }, 'beside the profile all is as before');
    } finally {
      for (const half of halves) {
        fs.rmSync(path.join(half, 'e2e-probe'), { recursive: true, force: true });
        fs.rmSync(path.join(half, 'e2e-probe.txt'), { force: true });
      }
      fs.rmSync(path.join(dataFolder, 'e2e-beside.bin'), { force: true });
    }
  });

  test('the album, cover, report and move commands keep out of the web view profile too', async () => {
    const identifier = 'io.velmora.desktopapp';
    const halves = [path.join(app.dataRoot, 'data', identifier, 'webview'), path.join(app.dataRoot, 'cache', identifier, 'webview')];
    const refusal = 'Refused: the path leads into the web view\'s profile';
    const refused = (error) => ({ ok: false, error, errorType: 'string' });
    const job = (folder) => ({ folder, thumbW: 400, thumbQ: 74, viewW: 1400, viewQ: 83 });
    try {
      for (const half of halves) {
        const folder = path.join(half, 'e2e-originals');
        const photo = path.join(folder, 'A', 'p.jpg');
        const report = path.join(half, 'e2e-report.csv');
        fs.mkdirSync(path.join(folder, '__brindle_temp'), { recursive: true });
        fs.mkdirSync(path.dirname(photo), { recursive: true });
        fs.writeFileSync(photo, 'not looked at');
        fs.writeFileSync(report, 'album,path,filename\nA,A/p,p.jpg\n');
        const entries = [['A', 'A/p', 'p.jpg']];
        const calls = [
          ['scan_albums', { folder }, refused(refusal)],
          ['list_temp_previews', { folder }, { ok: true, value: [] }],
          ['delete_temp', { folder }, refused(refusal)],
          ['compress_event', job(folder), refused(refusal)],
          ['compress_cover', { folder, srcPath: photo }, refused(`${photo}: ${refusal}`)],
          ['compress_cover_temp', { srcPath: photo }, refused(`${photo}: ${refusal}`)],
          ['parse_report', { reportPath: report }, refused(refusal)],
          ['preview_move', { folder, entries }, refused(refusal)],
          ['move_deleted', { folder, entries, dryRun: false }, refused(refusal)],
        ];
        for (const [command, args, answer] of calls) assert.deepEqual(await app.invoke(command, args), answer, `${command} in ${half}`);
        assert.deepEqual(fs.readdirSync(folder).sort(), ['A', '__brindle_temp'], 'nothing was made, moved or removed in the profile');
        assert.deepEqual(fs.readdirSync(path.join(folder, 'A')), ['p.jpg']);
        assert.deepEqual(fs.readdirSync(path.join(folder, '__brindle_temp')), []);
      }
    } finally {
      for (const half of halves) {
        fs.rmSync(path.join(half, 'e2e-originals'), { recursive: true, force: true });
        fs.rmSync(path.join(half, 'e2e-report.csv'), { force: true });
      }
    }
  });

  test('walks down from the data folder pass the web view profile by, as if it were not there', async () => {
    const identifier = 'io.velmora.desktopapp';
    const dataFolder = path.join(app.dataRoot, 'data', identifier);
    const profile = path.join(dataFolder, 'webview');
    const planted = [path.join(profile, 'Planted', 'secret.jpg'), path.join(profile, 'SecretAlbum', 'secretphoto.jpg')];
    const album = path.join(dataFolder, 'e2e-album');
    const made = [album, path.join(dataFolder, 'e2e-to-profile'), path.join(dataFolder, '__brindle_temp'), path.join(dataFolder, 'move-log.txt')];
    const contents = () => planted.map((file) => fs.readFileSync(file).toString('base64'));
    try {
      for (const file of [...planted, path.join(album, 'own.jpg')]) {
        fs.mkdirSync(path.dirname(file), { recursive: true });
        writeJpeg(file, 64, 48);
      }
      fs.symlinkSync(planted[1], path.join(album, 'link.jpg'));
      fs.symlinkSync(profile, path.join(dataFolder, 'e2e-to-profile'));
      const before = contents();
      const entries = [
        ['webview', 'webview/Planted/secret', 'secret.jpg'],
        ['e2e-to-profile', 'e2e-to-profile/Planted/secret', 'secret.jpg'],
        ['e2e-album', 'e2e-album/link', 'link.jpg'],
      ];
      const job = { folder: dataFolder, thumbW: 400, thumbQ: 74, viewW: 1400, viewQ: 83 };
      const missing = entries.map(([, rel]) => rel);
      const calls = [
        ['scan_albums', { folder: dataFolder }, { albums: [{ album: 'e2e-album', count: 1 }], total: 1, has_temp: false, conflicts: [] }],
        ['preview_move', { folder: dataFolder, entries }, { plan: [], total_found: 0, missing }],
        ['move_deleted', { folder: dataFolder, entries, dryRun: true }, { moved: 0, skipped: 3, errors: 0, dry_run: true, log_path: null }],
        ['move_deleted', { folder: dataFolder, entries, dryRun: false },
          { moved: 0, skipped: 3, errors: 0, dry_run: false, log_path: path.join(dataFolder, 'move-log.txt') }],
        ['compress_event', job, { relpaths: ['e2e-album/own_thumb.webp', 'e2e-album/own_view.webp', '_dims.json'], total: 1 }],
        // In the file system's order: sorted here.
        ['list_temp_previews', { folder: dataFolder }, ['_dims.json', 'e2e-album/own_thumb.webp', 'e2e-album/own_view.webp']],
      ];
      for (const [command, args, value] of calls) {
        const answer = await app.invoke(command, args);
        if (command === 'list_temp_previews') answer.value?.sort();
        assert.deepEqual(answer, { ok: true, value }, command);
      }
      const listed = await app.invoke('plugin:fs|read_dir', { path: dataFolder });
      assert.equal(listed.ok, true, listed.error);
      assert.equal(listed.value.some((entry) => entry.name === 'webview'), false, 'the profile is not listed in its folder');
      assert.deepEqual(await app.invoke('delete_temp', { folder: dataFolder }), { ok: true, value: null });
      assert.deepEqual(contents(), before, 'the planted photos stay where they were');
      assert.equal(fs.existsSync(path.join(profile, 'deleted')), false, 'no folder was made in the profile');
      assert.deepEqual(fs.readdirSync(path.join(profile, 'Planted')), ['secret.jpg']);
    } finally {
      for (const place of made) fs.rmSync(place, { recursive: true, force: true });
      for (const file of planted) fs.rmSync(path.dirname(file), { recursive: true, force: true });
    }
  });

  test('files of the own scheme carry their content type', async () => {
    const types = await app.driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      const style = document.querySelector('link[rel=stylesheet]').href;
      Promise.all(['velmora://localhost/index.html', style].map((url) => fetch(url).then((r) =>
        r.blob().then((b) => ({ header: r.headers.get('content-type'), blob: b.type })))))
        .then(done, (e) => done({ failed: String(e) }));`);
    assert.equal(types.failed, undefined, types.failed);
    assert.match(types[0].header, /^text\/html/);
    assert.match(types[0].blob, /^text\/html/);
    assert.match(types[1].header, /^text\/css/);
  });

  test('the process keeps its name and its workers say what they are', async () => {
    const pid = String(app.process.pid);
    const comm = execFileSync('ps', ['-o', 'comm=', '-p', pid], { encoding: 'utf8' }).trim();
    assert.notEqual(comm, 'main');
    assert.equal(comm, path.basename(programPath()).slice(0, 15));
    // The compression test above has started the command workers.
    const threads = execFileSync('ps', ['-T', '-o', 'comm=', '-p', pid], { encoding: 'utf8' }).split('\n').map((t) => t.trim());
    assert.ok(!threads.includes('main'), threads.join(', '));
    assert.ok(threads.includes('command-worker'), threads.join(', '));
  });

  test('closing the window ends the program with 0', async () => {
    await app.screenshot('01-shell-before-close');
    const exit = await app.closeWindow();
    assert.deepEqual(exit, { code: 0, signal: null });
  });
});

// The web view's network process of a program, found in the program's process group.
function networkProcessOf(app) {
  const rows = execFileSync('ps', ['-e', '-o', 'pid=,pgid=,comm='], { encoding: 'utf8' })
    .split('\n')
    .map((line) => line.trim().split(/\s+/));
  const row = rows.find(([, pgid, comm]) => Number(pgid) === app.process.pid && comm?.startsWith('WebKitNetwork'));
  assert.ok(row, `a network process in the program's group: ${JSON.stringify(rows.filter(([, g]) => Number(g) === app.process.pid))}`);
  return Number(row[0]);
}

// A value stored just before the window closes is found by the next start, also when the
// network process, which writes it, gets no time to run until after the program has ended
// (as on a loaded machine).
describe('web storage survives a restart', () => {
  for (const [name, holdMs] of [['right after the close', 0], ['with the network process held back at the close', 1500]]) {
    test(name, async () => {
      const first = await startApp({ name: `01-shell-restart-first-${holdMs}` });
      let second;
      try {
        const written = await first.driver.executeScript(
          'const v = "kept-" + Math.random(); localStorage.setItem("velmora.e2e.probe", v); return v;',
        );
        if (holdMs > 0) {
          const network = networkProcessOf(first);
          process.kill(network, 'SIGSTOP');
          setTimeout(() => {
            try {
              process.kill(network, 'SIGCONT');
            } catch {
              // already ended
            }
          }, holdMs);
        }
        assert.deepEqual(await first.closeWindow(), { code: 0, signal: null });
        await first.stop({ keepData: true });

        second = await startApp({ name: `01-shell-restart-second-${holdMs}`, dataRoot: first.dataRoot });
        assert.equal(await second.driver.executeScript('return localStorage.getItem("velmora.e2e.probe")'), written);
      } finally {
        await first.stop({ keepData: Boolean(second) });
        await second?.stop();
      }
    });
  }
});
