// Starts the real program under the display of the environment, with automation allowed
// and its own XDG folders, and drives it over WebDriver (WebKitWebDriver connected to it).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { Builder } from 'selenium-webdriver';
import { artifactName, ensureArtifactsDir, programPath } from './paths.mjs';
import { freePortOutsideSystemRange } from './ports.mjs';
import { exitOf, keepSpawnError, stopProcess, waitForExit, waitForListener, waitForPort } from './processes.mjs';
import { writeDialogAnswers } from './dialogs.mjs';

const driverBinary = process.env.VELMORA_WEBDRIVER || 'WebKitWebDriver';

// Once the program has ended, the web view's helper processes still write what the page
// stored (its network process commits web storage when it sees the program go) and then end
// by themselves; resolves when none is left, or after the time.
async function helpersEnded(child, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    try {
      process.kill(-child.pid, 0);
    } catch {
      return;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

// The web view's helper processes outlive the program for a moment; end them with it.
function endProcessGroup(child) {
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    // already gone
  }
}

function openLog(file) {
  return fs.openSync(file, 'w');
}

// The program's folders: a fresh set per start, or `dataRoot` of an earlier start (restarts).
function prepareDataRoot(dataRoot) {
  const root = dataRoot || fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-e2e-'));
  for (const sub of ['data', 'config', 'cache']) fs.mkdirSync(path.join(root, sub), { recursive: true });
  return root;
}

function keepThreadStacks(child, file) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const gdb = spawnSync('gdb', ['-p', String(child.pid), '-batch', '-ex', 'thread apply all bt'], {
    encoding: 'utf8',
    timeout: 30000,
  });
  fs.writeFileSync(file, `${gdb.stdout || ''}${gdb.stderr || ''}${gdb.error ? String(gdb.error) : ''}`);
}

/**
 * Starts the program and a WebDriver session on its window.
 * options:
 *   name          names the artifacts of this start (logs, screenshots)
 *   dataRoot      keep the XDG folders of an earlier start (its `dataRoot`) instead of fresh ones
 *   dialogAnswers first contents of the dialog-answers file (see dialogs.mjs)
 *   env           more environment for the program
 * Resolves once the page of the embedded files has loaded and its bridge exists.
 */
export async function startApp({ name = 'app', dataRoot, dialogAnswers = {}, env = {} } = {}) {
  if (!process.env.DISPLAY) throw new Error('no DISPLAY: run the end-to-end tests through e2e/run');
  const program = programPath();
  if (!fs.existsSync(program)) throw new Error(`${program} is not built (bash scripts/build -DVELMORA_BUILD_AUTOMATION=ON)`);

  const root = prepareDataRoot(dataRoot);
  const dialogAnswersFile = path.join(root, 'dialog-answers.json');
  writeDialogAnswers(dialogAnswersFile, dialogAnswers);

  const artifacts = ensureArtifactsDir();
  const label = artifactName(name);
  const appLogFile = path.join(artifacts, `${label}-program.log`);
  const driverLogFile = path.join(artifacts, `${label}-webdriver.log`);
  // The driver takes its own port when it binds (see below); the inspector server must be
  // told its port before the program starts.
  const inspectorPort = await freePortOutsideSystemRange();

  const appLog = openLog(appLogFile);
  const startedAt = Date.now();
  const app = spawn(program, [], {
    env: {
      ...process.env,
      VELMORA_AUTOMATION: '1',
      VELMORA_TEST_DIALOG_ANSWERS: dialogAnswersFile,
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
      XDG_DATA_HOME: path.join(root, 'data'),
      XDG_CONFIG_HOME: path.join(root, 'config'),
      XDG_CACHE_HOME: path.join(root, 'cache'),
      ...env,
    },
    stdio: ['ignore', appLog, appLog],
    // Its own process group, so the web view's helper processes can be ended with it.
    detached: true,
  });
  keepSpawnError(app);
  fs.closeSync(appLog);
  const exited = exitOf(app);

  let driverProcess;
  let driver;
  const cleanUp = async () => {
    if (driver) await driver.quit().catch(() => {});
    await stopProcess(app);
    endProcessGroup(app);
    await stopProcess(driverProcess);
  };

  try {
    // A loaded machine can take long to start the web view's processes; a start that never
    // comes leaves the program's thread stacks beside its log for a look afterwards.
    await waitForPort(inspectorPort, { child: app, what: 'the program', timeoutMs: 60000 }).catch((error) => {
      keepThreadStacks(app, path.join(artifacts, `${label}-stacks.txt`));
      throw error;
    });
    const driverLog = openLog(driverLogFile);
    driverProcess = spawn(driverBinary, ['--port=0', `--target=127.0.0.1:${inspectorPort}`], {
      stdio: ['ignore', driverLog, driverLog],
    });
    keepSpawnError(driverProcess);
    fs.closeSync(driverLog);
    const driverPort = await waitForListener(driverProcess, { what: 'WebKitWebDriver' });
    driver = await new Builder()
      .usingServer(`http://127.0.0.1:${driverPort}`)
      .withCapabilities({ browserName: 'Velmora' })
      .build();
    await driver.wait(
      () => driver.executeScript('return document.readyState === "complete" && !!window.velmoraShell'),
      20000,
      'the page did not load with its bridge',
    );
  } catch (error) {
    await cleanUp();
    throw new Error(`${error.message} (program log: ${appLogFile}, driver log: ${driverLogFile})`);
  }

  let closed = false;
  return {
    driver,
    dataRoot: root,
    dialogAnswersFile,
    appLogFile,
    process: app,
    startedAt,  // Date.now() just before the program was started
    exited,

    setDialogAnswers(answers) {
      writeDialogAnswers(dialogAnswersFile, answers);
    },

    // One call through the page's bridge: { ok: true, value } or { ok: false, error, errorType }.
    invoke(command, args) {
      return driver.executeAsyncScript(
        `const [command, args, done] = arguments;
         window.velmoraShell.invoke(command, args).then(
           (value) => done({ ok: true, value }),
           (error) => done({ ok: false, error, errorType: typeof error }));`,
        command,
        args,
      );
    },

    // Saves the window's picture as artifacts/NAME.png and gives its path.
    async screenshot(shotName = label) {
      const file = path.join(artifacts, `${artifactName(shotName)}.png`);
      fs.writeFileSync(file, Buffer.from(await driver.takeScreenshot(), 'base64'));
      return file;
    },

    programLog() {
      return fs.readFileSync(appLogFile, 'utf8');
    },

    // Closes the window as the user would and gives the program's exit.
    async closeWindow(timeoutMs = 15000) {
      closed = true;
      await driver.close().catch(() => {});  // the program may end before it answers
      const exit = await waitForExit(app, timeoutMs);
      await driver.quit().catch(() => {});
      await stopProcess(driverProcess);
      return exit;
    },

    // Ends everything that is left; safe to call after closeWindow. Removes the folders unless
    // kept; kept folders are left as a quit leaves them, after the helper processes' last writes.
    async stop({ keepData = false } = {}) {
      if (!closed) await driver.quit().catch(() => {});
      await stopProcess(app);
      if (keepData) await helpersEnded(app);
      endProcessGroup(app);
      await stopProcess(driverProcess);
      // The web view's helper processes may still write their caches for a moment after the program ends.
      if (!keepData) fs.rmSync(root, { recursive: true, force: true, maxRetries: 25, retryDelay: 200 });
    },
  };
}
