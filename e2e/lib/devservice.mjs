// The local photo service (tools/devservice), when it exists, on 127.0.0.1:3000 (the front
// end's fallback address) with a fresh data folder.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { repoDir, ensureArtifactsDir, artifactName } from './paths.mjs';
import { portInUse } from './ports.mjs';
import { keepSpawnError, stopProcess, waitForPort } from './processes.mjs';

export const devServiceScript = path.join(repoDir, 'tools', 'devservice', 'server.mjs');
export const devServicePort = 3000;

export function devServiceAvailable() {
  return fs.existsSync(devServiceScript);
}

// Starts the service; null when the checkout has none. `env` adds DEVSERVICE_* settings
// (with DEVSERVICE_TLS_CERT and DEVSERVICE_TLS_KEY its `url` is https).
export async function startDevService({ name = 'devservice', dataDir, env = {} } = {}) {
  if (!devServiceAvailable()) return null;
  if (await portInUse(devServicePort)) {
    throw new Error(`port ${devServicePort} is already in use: stop what listens there before the end-to-end tests`);
  }
  const folder = dataDir || fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-devservice-'));
  const logFile = path.join(ensureArtifactsDir(), `${artifactName(name)}.log`);
  const log = fs.openSync(logFile, 'w');
  const child = spawn(process.execPath, [devServiceScript], {
    cwd: path.dirname(devServiceScript),
    env: { ...process.env, DEVSERVICE_PORT: String(devServicePort), DEVSERVICE_DATA_DIR: folder, ...env },
    stdio: ['ignore', log, log],
  });
  keepSpawnError(child);
  fs.closeSync(log);
  try {
    await waitForPort(devServicePort, { child, what: 'the local service' });
  } catch (error) {
    await stopProcess(child);
    throw new Error(`${error.message} (log: ${logFile})`);
  }
  return {
    url: `${env.DEVSERVICE_TLS_CERT && env.DEVSERVICE_TLS_KEY ? 'https' : 'http'}://127.0.0.1:${devServicePort}`,
    dataDir: folder,
    logFile,
    process: child,
    async stop() {
      await stopProcess(child);
      if (!dataDir) fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}
