import { makeFolder, writeFile } from './fileService.js';
import { installShellStub, removeShellStub } from './test-support/shellStub.js';

afterEach(removeShellStub);

describe('file service wrappers', () => {
  test.each([
    ['makeFolder', () => makeFolder('/p/__brindle_temp'), 'plugin:fs|mkdir', { path: '/p/__brindle_temp' }],
    ['writeFile of a byte array', () => writeFile('/p/t/r.json', new Uint8Array([123, 125])), 'plugin:fs|write_file',
      { path: '/p/t/r.json', data: [123, 125] }],
    ['writeFile of a plain array', () => writeFile('/p/t/r.json', [1, 255]), 'plugin:fs|write_file',
      { path: '/p/t/r.json', data: [1, 255] }],
  ])('%s sends the service its path and a plain array of numbers, and resolves with nothing', async (_, call, command, args) => {
    const shell = installShellStub({ [command]: () => null });
    await expect(call()).resolves.toBeUndefined();
    expect(shell.invoke.mock.calls).toEqual([[command, args]]);
  });

  test.each([
    ['makeFolder', () => makeFolder('/gone/__brindle_temp'), 'plugin:fs|mkdir',
      'mkdir /gone/__brindle_temp: No such file or directory (os error 2)'],
    ['writeFile', () => writeFile('/gone/__brindle_temp/r.json', []), 'plugin:fs|write_file',
      'write /gone/__brindle_temp/r.json: No such file or directory (os error 2)'],
  ])('%s rejects with the service\'s text unchanged', async (_, call, command, text) => {
    installShellStub({ [command]: () => { throw text; } });
    await expect(call()).rejects.toBe(text);
  });
});
