// Start-up to a usable screen as a user sees it, end to end, on the program users run
// (build/velmora) under a display:
//   launch  -> sign-in card, fresh profile (goal: at most 1.5 s)
//   restore -> dashboard, stored session, local service (goal: at most 1.5 s)
// screen_probe starts the program and watches one patch of the screen: inside the sign-in
// card's margin, or inside the dashboard's top bar. A run's time is when that patch first
// shows what it shows at the end. The session for the restores is made once through the
// automation build (WebDriver signs in), then the program users run restores it.
// Run after `bash scripts/test` (or scripts/build -DVELMORA_BUILD_AUTOMATION=ON):
//   unshare -n bash -c 'ip link set lo up && bash scripts/with-session node bench/startup/bench_startup.mjs [runs]'
// (`unshare -n` on a shared machine: the local service takes 127.0.0.1:3000).
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By, until } from '../../e2e/node_modules/selenium-webdriver/index.js';
import { devServiceAvailable, repoDir, startApp, startDevService } from '../../e2e/lib/index.mjs';

const runs = Number(process.argv[2] || 5);
const goalMs = 1500;
const watchMs = 4000;
const program = process.env.VELMORA_BENCH_PROGRAM || path.join(repoDir, 'build', 'velmora');
const probe = path.join(repoDir, 'build', 'bench', 'screen_probe');
const EMAIL = 'photographer@velmora.test';
const PASSWORD = 'velmora-dev';

// The window opens at the screen's top left, 1040 x 740.
const cardMargin = [336, 370, 8, 8]; // left padding of the centred 380-pixel card
const topBar = [520, 2, 8, 6]; // top padding of the dashboard's bar, clear of its text

function freshRoot() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-bench-'));
  for (const sub of ['data', 'config', 'cache']) fs.mkdirSync(path.join(root, sub));
  return root;
}

function xdg(root) {
  return { XDG_DATA_HOME: path.join(root, 'data'), XDG_CONFIG_HOME: path.join(root, 'config'), XDG_CACHE_HOME: path.join(root, 'cache') };
}

// One start: { ms, window, colour } where `window` is when anything showed in the patch.
async function watch(root, patch) {
  const child = spawn(probe, [...patch.map(String), String(watchMs), program], {
    env: { ...process.env, ...xdg(root) },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => {
    output += chunk;
  });
  const timer = setTimeout(() => child.kill('SIGKILL'), watchMs + 15000);
  const [code, signal] = await once(child, 'exit');
  clearTimeout(timer);
  if (code !== 0) throw new Error(`screen_probe failed (${code ?? signal}); seen: ${output}`);
  const changes = output.trim().split('\n').map((line) => {
    const [ms, hash, r, g, b] = line.split(' ');
    return { ms: Number(ms), hash, colour: `${r},${g},${b}` };
  });
  const last = changes[changes.length - 1];
  const shown = changes.find((c) => c.hash === last.hash);
  const window = changes.find((c) => c.colour !== '0,0,0');
  return { ms: shown.ms, window: window ? window.ms : null, colour: last.colour, changes: changes.length };
}

function summary(name, samples) {
  const sorted = (key) => samples.map((s) => s[key]).sort((a, b) => a - b);
  const times = sorted('ms');
  const median = times[Math.floor(times.length / 2)];
  const windows = sorted('window');
  console.log(
    `${name}: median ${median} ms, min ${times[0]} ms, max ${times[times.length - 1]} ms over ${times.length} runs;` +
      ` window shows after ${windows[Math.floor(windows.length / 2)]} ms; final colour ${samples[0].colour}` +
      ` — goal ${goalMs} ms ${median <= goalMs ? 'met' : 'NOT met'}`,
  );
  console.log(`  runs: ${samples.map((s) => s.ms).join(', ')} ms`);
}

for (const file of [program, probe]) {
  if (!fs.existsSync(file)) throw new Error(`${file} is not built (bash scripts/build)`);
}

const launch = [];
for (let i = 0; i < runs; i += 1) {
  const root = freshRoot();
  try {
    launch.push(await watch(root, cardMargin));
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
}
summary('launch -> sign-in card (fresh profile)', launch);

if (!devServiceAvailable()) {
  console.log('restore -> dashboard: skipped, no local service in this checkout');
} else {
  const service = await startDevService({ name: 'bench-devservice', env: { DEVSERVICE_EMAIL: EMAIL, DEVSERVICE_PASSWORD: PASSWORD } });
  const root = freshRoot();
  try {
    const first = await startApp({ name: 'bench-signin', dataRoot: root });
    await first.driver.wait(until.elementLocated(By.id('login-email')), 15000);
    await (await first.driver.findElement(By.id('login-email'))).sendKeys(EMAIL);
    await (await first.driver.findElement(By.id('login-password'))).sendKeys(PASSWORD);
    await (await first.driver.findElement(By.css('button[type=submit]'))).click();
    await first.driver.wait(until.elementLocated(By.css('.topbar')), 15000);
    await first.closeWindow();
    await first.stop({ keepData: true });

    const restore = [];
    for (let i = 0; i < runs; i += 1) restore.push(await watch(root, topBar));
    summary('restore -> dashboard (stored session)', restore);
  } finally {
    await service.stop();
    fs.rmSync(root, { recursive: true, force: true });
  }
}
