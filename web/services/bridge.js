// The one door to the shell's page-side bridge. It is looked up at call time, so a
// page (or a test) that installs the bridge late is still served.

function shell() {
  const bridge = typeof window !== 'undefined' ? window.velmoraShell : undefined;
  if (!bridge || typeof bridge.invoke !== 'function') {
    throw 'The desktop shell bridge is not available';
  }
  return bridge;
}

// Calls a host command or a "plugin:SERVICE|COMMAND" service. Resolves with the answer's
// JSON value; rejects with what the bridge rejects with (the error text itself).
export function invoke(name, args = {}) {
  try {
    return Promise.resolve(shell().invoke(name, args));
  } catch (failure) {
    return Promise.reject(failure);
  }
}

// The same call; a byte-array answer comes as the Uint8Array the shell received it as.
export function invokeBytes(name, args = {}) {
  try {
    return Promise.resolve(shell().invokeBytes(name, args));
  } catch (failure) {
    return Promise.reject(failure);
  }
}

export function registerCallback(fn) {
  return shell().registerCallback(fn);
}

export function unregisterCallback(id) {
  shell().unregisterCallback(id);
}

// The constants the OS-information service places into the page.
export function shellOsInfo() {
  return shell().os;
}
