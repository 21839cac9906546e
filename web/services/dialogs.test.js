import { confirmAction, pickBannerImage, pickFolder, pickReportCsv, saveBytesAs } from './dialogs.js';
import { installShellStub, removeShellStub } from './test-support/shellStub.js';

afterEach(() => {
  removeShellStub();
  vi.restoreAllMocks();
});

describe('open dialogs', () => {
  test.each([
    ['pickFolder with a title', () => pickFolder('Select your originals folder'),
      { title: 'Select your originals folder', directory: true, multiple: false, filters: [] }],
    ['pickFolder without a title', () => pickFolder(),
      { title: 'Select folder', directory: true, multiple: false, filters: [] }],
    ['pickReportCsv', () => pickReportCsv(),
      { title: 'Select deletion report (CSV)', directory: false, multiple: false,
        filters: [{ name: 'Deletion report', extensions: ['csv'] }] }],
    ['pickBannerImage', () => pickBannerImage(),
      { title: 'Choose banner image', directory: false, multiple: false,
        filters: [{ name: 'Image', extensions: ['png', 'jpg', 'jpeg', 'webp'] }] }],
  ])('%s asks the dialog service with its options', async (_, pick, options) => {
    const shell = installShellStub({ 'plugin:dialog|open': () => '/chosen' });
    await expect(pick()).resolves.toBe('/chosen');
    expect(shell.invoke).toHaveBeenCalledWith('plugin:dialog|open', { options });
  });

  test('a cancelled choice is null, a failed dialog rejects', async () => {
    installShellStub({ 'plugin:dialog|open': () => null });
    await expect(pickFolder()).resolves.toBeNull();
    installShellStub({ 'plugin:dialog|open': () => { throw 'no display'; } });
    await expect(pickReportCsv()).rejects.toBe('no display');
  });
});

describe('saveBytesAs', () => {
  test('cancelled: resolves null and writes nothing', async () => {
    const write = vi.fn();
    installShellStub({ 'plugin:dialog|save': () => null, write_bytes: write });
    await expect(saveBytesAs('ev-deletion-report.csv', new Uint8Array([1]))).resolves.toBeNull();
    expect(write).not.toHaveBeenCalled();
  });

  test('chosen: proposes the name, writes the bytes there and resolves with the path', async () => {
    const shell = installShellStub({ 'plugin:dialog|save': () => '/home/u/r.pdf', write_bytes: () => null });
    await expect(saveBytesAs('ev-deletion-report.pdf', new Uint8Array([37, 80]))).resolves.toBe('/home/u/r.pdf');
    expect(shell.invoke.mock.calls).toEqual([
      ['plugin:dialog|save', { options: { defaultPath: 'ev-deletion-report.pdf' } }],
      ['write_bytes', { path: '/home/u/r.pdf', bytes: [37, 80] }],
    ]);
  });

  test('a write failure rejects with the host text', async () => {
    const text = 'write /ro/r.csv: Permission denied (os error 13)';
    installShellStub({ 'plugin:dialog|save': () => '/ro/r.csv', write_bytes: () => { throw text; } });
    await expect(saveBytesAs('r.csv', [1])).rejects.toBe(text);
  });
});

describe('confirmAction', () => {
  test.each([
    ['defaults, "Yes" pressed', undefined, 'Yes', true,
      { title: 'Please confirm', buttons: { ok: 'Yes', cancel: 'Cancel' } }],
    ['defaults, "Cancel" pressed', undefined, 'Cancel', false,
      { title: 'Please confirm', buttons: { ok: 'Yes', cancel: 'Cancel' } }],
    ['"Delete" pressed', { title: 'Delete event', okLabel: 'Delete' }, 'Delete', true,
      { title: 'Delete event', buttons: { ok: 'Delete', cancel: 'Cancel' } }],
    ['"Yes" is not the OK label "Delete"', { okLabel: 'Delete' }, 'Yes', false,
      { title: 'Please confirm', buttons: { ok: 'Delete', cancel: 'Cancel' } }],
  ])('%s', async (_, options, pressed, expected, shown) => {
    const shell = installShellStub({ 'plugin:dialog|message': () => pressed });
    await expect(confirmAction('Sure?', options)).resolves.toBe(expected);
    expect(shell.invoke).toHaveBeenCalledWith('plugin:dialog|message', {
      message: 'Sure?',
      kind: 'warning',
      ...shown,
    });
  });

  test.each([true, false])('with the dialog service failing, the confirm box decides (%s)', async (answer) => {
    installShellStub({ 'plugin:dialog|message': () => { throw 'dialog failed'; } });
    const box = vi.spyOn(window, 'confirm').mockReturnValue(answer);
    await expect(confirmAction('Delete it?', { title: 'T', okLabel: 'Delete' })).resolves.toBe(answer);
    expect(box).toHaveBeenCalledWith('Delete it?');
  });
});
