// One wrapper per host command the front end uses. Each rejects with the host's error
// text unchanged, except debugLog, which never rejects.
import { invoke, invokeBytes } from './bridge.js';

export const scanAlbums = (folder) => invoke('scan_albums', { folder });

export async function compressEvent(folder, presets) {
  return invoke('compress_event', {
    folder,
    thumbW: presets.thumbW,
    thumbQ: presets.thumbQ,
    viewW: presets.viewW,
    viewQ: presets.viewQ,
  });
}

export const compressCover = (folder, srcPath) => invoke('compress_cover', { folder, srcPath });

export const compressCoverTemp = (srcPath) => invoke('compress_cover_temp', { srcPath });

export const deleteTemp = (folder) => invoke('delete_temp', { folder });

export const parseReport = (reportPath) => invoke('parse_report', { reportPath });

export const previewMove = (folder, entries) => invoke('preview_move', { folder, entries });

export const moveDeleted = (folder, entries, dryRun) =>
  invoke('move_deleted', { folder, entries, dryRun });

export const keychainSet = (account, secret) => invoke('keychain_set', { account, secret });

export const keychainGet = (account) => invoke('keychain_get', { account });

export const keychainDelete = (account) => invoke('keychain_delete', { account });

// The shell hands the file over as a Uint8Array already: no array of numbers to convert.
export async function readBytes(path) {
  const answer = await invokeBytes('read_bytes', { path });
  return answer instanceof Uint8Array ? answer : Uint8Array.from(answer);
}

// Anything a byte array can be built from (typed arrays, ArrayBuffer, number arrays)
// crosses the bridge as a plain JSON array of 0..255.
export async function writeBytes(path, bytes) {
  const array = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  return invoke('write_bytes', { path, bytes: Array.from(array) });
}

// The debug log must never disturb the flow that writes it.
export function debugLog(folder, line) {
  return invoke('debug_log', { folder, line }).then(
    () => undefined,
    () => undefined,
  );
}
