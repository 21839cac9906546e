// A stand-in for the shell's page-side bridge: commands are answered by the given handlers
// (name → function(args)); a handler that throws a text rejects with that text, as the
// bridge does; unknown names are refused like the real dispatcher refuses them.
import fs from 'node:fs';
import { vi } from 'vitest';

export function installShellStub(handlers = {}, os = { platform: 'linux' }) {
  const callbacks = new Map();
  let nextCallback = 1;
  const answer = async (name, args) => {
    const handler = handlers[name];
    if (!handler) throw `Command ${name} not found`;
    return handler(args);
  };
  const stub = {
    invoke: vi.fn(answer),
    // As the shell gives byte-array answers to invokeBytes.
    invokeBytes: vi.fn(async (name, args) => {
      const value = await answer(name, args);
      return Array.isArray(value) ? Uint8Array.from(value) : value;
    }),
    registerCallback: vi.fn((fn) => {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    }),
    unregisterCallback: vi.fn((id) => {
      callbacks.delete(id);
    }),
    os,
    callbacks,
  };
  window.velmoraShell = stub;
  return stub;
}

export function removeShellStub() {
  delete window.velmoraShell;
}

// read_bytes as the host answers it, from real files.
export function hostReadBytes({ path }) {
  try {
    return Array.from(fs.readFileSync(path));
  } catch (error) {
    throw `read ${path}: ${error.code === 'ENOENT' ? 'No such file or directory (os error 2)' : error.message}`;
  }
}
