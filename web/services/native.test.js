import {
  compressCover,
  compressCoverTemp,
  compressEvent,
  debugLog,
  deleteTemp,
  keychainDelete,
  keychainGet,
  keychainSet,
  moveDeleted,
  parseReport,
  previewMove,
  readBytes,
  scanAlbums,
  writeBytes,
} from './native.js';
import { installShellStub, removeShellStub } from './test-support/shellStub.js';

afterEach(removeShellStub);

const entries = [{ album: 'A', path: 'A/1.jpg', filename: '1.jpg' }];
const presets = { thumbW: 400, thumbQ: 74, viewW: 1400, viewQ: 83, extra: 'not sent' };

describe('command wrappers', () => {
  test.each([
    ['scanAlbums', () => scanAlbums('/p'), 'scan_albums', { folder: '/p' }],
    ['compressEvent', () => compressEvent('/p', presets), 'compress_event',
      { folder: '/p', thumbW: 400, thumbQ: 74, viewW: 1400, viewQ: 83 }],
    ['compressCover', () => compressCover('/p', '/c.jpg'), 'compress_cover', { folder: '/p', srcPath: '/c.jpg' }],
    ['compressCoverTemp', () => compressCoverTemp('/c.png'), 'compress_cover_temp', { srcPath: '/c.png' }],
    ['deleteTemp', () => deleteTemp('/p'), 'delete_temp', { folder: '/p' }],
    ['parseReport', () => parseReport('/r.csv'), 'parse_report', { reportPath: '/r.csv' }],
    ['previewMove', () => previewMove('/p', entries), 'preview_move', { folder: '/p', entries }],
    ['moveDeleted', () => moveDeleted('/p', entries, true), 'move_deleted', { folder: '/p', entries, dryRun: true }],
    ['keychainSet', () => keychainSet('jwt', 's3cret'), 'keychain_set', { account: 'jwt', secret: 's3cret' }],
    ['keychainGet', () => keychainGet('jwt'), 'keychain_get', { account: 'jwt' }],
    ['keychainDelete', () => keychainDelete('jwt'), 'keychain_delete', { account: 'jwt' }],
    ['debugLog', () => debugLog('/p', 'line'), 'debug_log', { folder: '/p', line: 'line' }],
  ])('%s calls %s with its argument object and resolves with the answer', async (_, call, command, args) => {
    const shell = installShellStub({ [command]: () => 'answer' });
    const result = await call();
    expect(shell.invoke).toHaveBeenCalledTimes(1);
    const [name, sent] = shell.invoke.mock.calls[0];
    expect(name).toBe(command);
    expect(sent).toEqual(args);
    expect(Object.keys(sent)).toEqual(Object.keys(args));
    expect(result).toBe(command === 'debug_log' ? undefined : 'answer');
  });

  test('a failing command rejects with the host text itself', async () => {
    installShellStub({ scan_albums: () => { throw 'Folder does not exist.'; } });
    await expect(scanAlbums('/nope')).rejects.toBe('Folder does not exist.');
  });

  test('debugLog resolves when the host refuses, and when there is no bridge at all', async () => {
    installShellStub({ debug_log: () => { throw 'Permission denied (os error 13)'; } });
    await expect(debugLog('/ro', 'x')).resolves.toBeUndefined();
    removeShellStub();
    await expect(debugLog('/ro', 'x')).resolves.toBeUndefined();
  });

  test('without a bridge a command rejects with a text instead of throwing', async () => {
    const pending = scanAlbums('/p');
    await expect(pending).rejects.toEqual(expect.any(String));
  });
});

describe('byte arrays', () => {
  test.each([
    [[], new Uint8Array([])],
    [[0, 127, 255], new Uint8Array([0, 127, 255])],
  ])('readBytes turns the answer %j into a byte array', async (answer, expected) => {
    installShellStub({ read_bytes: () => answer });
    const bytes = await readBytes('/f');
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect(bytes).toEqual(expected);
  });

  test('readBytes takes the shell\'s byte array as it is, in one step', async () => {
    const fromShell = new Uint8Array([5, 6, 7]);
    const shell = installShellStub({});
    shell.invokeBytes.mockResolvedValueOnce(fromShell);
    await expect(readBytes('/f')).resolves.toBe(fromShell);
    expect(shell.invokeBytes).toHaveBeenCalledWith('read_bytes', { path: '/f' });
    expect(shell.invoke).not.toHaveBeenCalled();
  });

  test.each([
    ['an empty byte array', new Uint8Array(0), []],
    ['a byte array', new Uint8Array([1, 2, 255]), [1, 2, 255]],
    ['an ArrayBuffer', new Uint8Array([9, 8]).buffer, [9, 8]],
    ['a plain array', [3, 4], [3, 4]],
  ])('writeBytes sends %s as a plain array of numbers', async (_, bytes, expected) => {
    const shell = installShellStub({ write_bytes: () => null });
    await expect(writeBytes('/out.csv', bytes)).resolves.toBeNull();
    const [, sent] = shell.invoke.mock.calls[0];
    expect(Array.isArray(sent.bytes)).toBe(true);
    expect(sent).toEqual({ path: '/out.csv', bytes: expected });
  });
});
