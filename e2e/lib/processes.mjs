// Child processes of the harness: free ports, waiting for a port, stopping for sure.
import net from 'node:net';
import { once } from 'node:events';

export async function freePort() {
  const server = net.createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

function canConnect(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

// Spawn failures (no such program) are kept on the child instead of ending the test process.
export function keepSpawnError(child) {
  child.once('error', (error) => {
    child.spawnError = error;
  });
  return child;
}

export function portInUse(port) {
  return canConnect(port);
}

// Resolves once something listens on the port; rejects after the time, or at once when
// `child` ends first.
export async function waitForPort(port, { timeoutMs = 20000, child, what = `port ${port}` } = {}) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (child && child.spawnError) throw new Error(`${what}: could not be started: ${child.spawnError.message}`);
    if (child && child.exitCode !== null) throw new Error(`${what}: the process ended (code ${child.exitCode}) before it listened`);
    if (child && child.signalCode !== null) throw new Error(`${what}: the process ended (${child.signalCode}) before it listened`);
    if (await canConnect(port)) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${what}: nothing listened within ${timeoutMs} ms`);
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
