import { invoke, shellOsInfo } from './bridge.js';

// Rejects when the shell's opening rule refuses the target.
export function openExternal(url) {
  return invoke('plugin:shell|open', { path: url }).then(() => undefined);
}

export async function appVersionOrEmpty() {
  try {
    const version = await invoke('plugin:app|version', {});
    return typeof version === 'string' ? version : '';
  } catch {
    return '';
  }
}

function textOrEmpty(value) {
  return typeof value === 'string' ? value : '';
}

// Never rejects: each field that cannot be had is "".
export async function collectDeviceInfo() {
  let platform = '';
  try {
    platform = textOrEmpty(shellOsInfo()?.platform);
  } catch {
    platform = '';
  }

  let hostname = '';
  try {
    hostname = textOrEmpty(await invoke('plugin:os|hostname', {}));
  } catch {
    hostname = '';
  }

  const appVersion = await appVersionOrEmpty();

  let tz = '';
  try {
    tz = textOrEmpty(Intl.DateTimeFormat().resolvedOptions().timeZone);
  } catch {
    tz = '';
  }

  return { hostname, platform, tz, appVersion };
}
