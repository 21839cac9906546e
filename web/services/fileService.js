// The shell's file-system service, for the small files the page keeps itself. Unlike
// write_bytes it never makes a missing folder on the way, so writing into a folder that has
// gone does not bring the folder back.
import { invoke } from './bridge.js';

// Makes this one folder. Rejects with the service's text when it exists already, when its
// parent is missing, or when the path is out of the service's scope.
export function makeFolder(path) {
  return invoke('plugin:fs|mkdir', { path }).then(() => undefined);
}

// Creates or replaces a file in a folder that exists. Rejects with the service's text when
// the folder is missing or the file cannot be written.
export function writeFile(path, bytes) {
  const array = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  return invoke('plugin:fs|write_file', { path, data: Array.from(array) }).then(() => undefined);
}
