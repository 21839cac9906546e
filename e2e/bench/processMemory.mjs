// Memory of the program's processes, read from /proc: the benchmarks' one way to find the
// web view's page and network processes below the program and to sample them.
import fs from 'node:fs';

// The processes below `pid`, by their parent links in /proc.
function descendants(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // ended meanwhile
    }
  }
  const found = [];
  const walk = (p) => {
    for (const child of children.get(p) ?? []) {
      found.push(child);
      walk(child);
    }
  };
  walk(pid);
  return found;
}

const processName = (pid) => fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();

// The program and its page (WebKitWebProcess) and network (WebKitNetworkProcess) processes.
export function programProcesses(app) {
  const below = descendants(app.process.pid);
  const processes = {
    program: app.process.pid,
    page: below.find((pid) => processName(pid).startsWith('WebKitWebProc')),
    network: below.find((pid) => processName(pid).startsWith('WebKitNetwork')),
  };
  for (const [role, pid] of Object.entries(processes)) if (!pid) throw new Error(`no ${role} process found`);
  return processes;
}

// Resident and private dirty memory of one process, in MB.
export function memoryOf(pid) {
  const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const kb = (field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(rollup)?.[1] ?? NaN);
  return { rss: kb('Rss') / 1024, dirty: kb('Private_Dirty') / 1024 };
}

// The resident memory of the program and of its page process before `work` and at its peak
// while it runs (sampled every 50 ms), in MB; with the work's own result.
export async function peakMemoryDuring({ program, page }, work) {
  const base = { program: memoryOf(program).rss, page: memoryOf(page).rss };
  const peak = { ...base };
  const sampler = setInterval(() => {
    try {
      peak.program = Math.max(peak.program, memoryOf(program).rss);
      peak.page = Math.max(peak.page, memoryOf(page).rss);
    } catch {
      // a process ended
    }
  }, 50);
  try {
    return { base, peak, result: await work() };
  } finally {
    clearInterval(sampler);
  }
}
