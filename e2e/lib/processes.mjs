// Child processes of the harness: waiting until they listen, stopping for sure.
import { listeningPorts, portInUse } from './ports.mjs';

// Spawn failures (no such program) are kept on the child instead of ending the test process.
export function keepSpawnError(child) {
  child.once('error', (error) => {
    child.spawnError = error;
  });
  return child;
}

// Polls until `ready()` gives a value other than undefined; rejects after the time, or at once
// when `child` ends first.
async function waitUntil(child, ready, { timeoutMs, what, notYet }) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child.spawnError) throw new Error(`${what}: could not be started: ${child.spawnError.message}`);
    if (child.exitCode !== null) throw new Error(`${what}: the process ended (code ${child.exitCode}) before it listened`);
    if (child.signalCode !== null) throw new Error(`${what}: the process ended (${child.signalCode}) before it listened`);
    const value = ready();
    if (value !== undefined) return value;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${what}: ${await notYet()} within ${timeoutMs} ms`);
}

// Resolves once `child` itself listens on the port. A port that answers from another process
// is not ready: the child may have failed to bind it and be about to end.
export function waitForPort(port, { child, timeoutMs = 20000, what = `port ${port}` }) {
  return waitUntil(child, () => (listeningPorts(child.pid).includes(port) ? port : undefined), {
    timeoutMs,
    what,
    notYet: async () => ((await portInUse(port)) ? `port ${port} answered, but from another process,` : 'nothing listened'),
  });
}

// Resolves with the port `child` listens on, for a process that takes whatever free port the
// system gives it when it binds, so that no other process can have that port first.
export function waitForListener(child, { timeoutMs = 20000, what = `process ${child.pid}` } = {}) {
  return waitUntil(child, () => listeningPorts(child.pid)[0], { timeoutMs, what, notYet: async () => 'it listened on no port' });
}

// The exit of a child as { code, signal }, already settled when it has ended.
export function exitOf(child) {
  if (child.spawnError) return Promise.resolve({ code: null, signal: null, error: child.spawnError });
  if (child.exitCode !== null || child.signalCode !== null) {
    return Promise.resolve({ code: child.exitCode, signal: child.signalCode });
  }
  return new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
}

// Waits for the exit; rejects when the child is still running after the time.
export async function waitForExit(child, timeoutMs = 15000) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`process ${child.pid} still running after ${timeoutMs} ms`)), timeoutMs);
  });
  try {
    return await Promise.race([exitOf(child), timeout]);
  } finally {
    clearTimeout(timer);
  }
}

// SIGTERM, then SIGKILL when it does not go; resolves with its exit.
export async function stopProcess(child, graceMs = 5000) {
  if (!child) return null;
  if (child.spawnError || child.exitCode !== null || child.signalCode !== null) return exitOf(child);
  child.kill('SIGTERM');
  try {
    return await waitForExit(child, graceMs);
  } catch {
    child.kill('SIGKILL');
    return exitOf(child);
  }
}
