import { appVersionOrEmpty, collectDeviceInfo, openExternal } from './shellServices.js';
import { installShellStub, removeShellStub } from './test-support/shellStub.js';

afterEach(() => {
  removeShellStub();
  vi.restoreAllMocks();
});

const refusedHostname = () => {
  throw 'Command plugin:os|hostname not allowed by ACL';
};

describe('collectDeviceInfo', () => {
  test('in the program window: platform and version filled, host name always empty', async () => {
    installShellStub(
      { 'plugin:app|version': () => '2.0.0', 'plugin:os|hostname': refusedHostname },
      { platform: 'linux' },
    );
    const info = await collectDeviceInfo();
    expect(Object.keys(info)).toEqual(['hostname', 'platform', 'tz', 'appVersion']);
    expect(info).toEqual({
      hostname: '',
      platform: 'linux',
      tz: Intl.DateTimeFormat().resolvedOptions().timeZone,
      appVersion: '2.0.0',
    });
  });

  test('every lookup failing gives four empty texts', async () => {
    vi.spyOn(Intl, 'DateTimeFormat').mockImplementation(() => {
      throw new RangeError('no time zone data');
    });
    await expect(collectDeviceInfo()).resolves.toEqual({ hostname: '', platform: '', tz: '', appVersion: '' });
  });
});

describe('shell and application services', () => {
  test('appVersionOrEmpty answers the version, or "" when the call fails', async () => {
    installShellStub({ 'plugin:app|version': () => '2.0.0' });
    await expect(appVersionOrEmpty()).resolves.toBe('2.0.0');
    installShellStub({ 'plugin:app|version': () => { throw 'refused'; } });
    await expect(appVersionOrEmpty()).resolves.toBe('');
  });

  test('openExternal passes the target and rejects when the opening rule refuses it', async () => {
    const shell = installShellStub({
      'plugin:shell|open': ({ path }) => {
        if (!/^((mailto:\w+)|(tel:\w+)|(https?:\/\/\w+)).+/.test(path)) throw 'Scoped shell IO error';
        return null;
      },
    });
    await expect(openExternal('https://example.com/download')).resolves.toBeUndefined();
    expect(shell.invoke).toHaveBeenCalledWith('plugin:shell|open', { path: 'https://example.com/download' });
    await expect(openExternal('tel:+4912345')).rejects.toBe('Scoped shell IO error');
  });
});
