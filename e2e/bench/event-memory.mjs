// Memory of the page process over many host events, through the real program: the page
// listens for "compress-progress" and has the host send it N events (default 6,000), 500 at
// a time, through the event service's emit, the same delivery a compression job's progress
// takes. Samples the page process (WebKitWebProcess) every 1,000 events and after a rest, and
// prints what stays per 1,000 events once the page has rested.
// Run (display and session bus needed):
//   flock /tmp/velmora-e2e.lock bash scripts/with-session node e2e/bench/event-memory.mjs [events]
// VELMORA_PROGRAM picks another build, for a figure before a change.
import { startApp } from '../lib/index.mjs';
import { memoryOf, programProcesses } from './processMemory.mjs';

const events = Number(process.argv[2] ?? 6000);
const batch = 500;
const sampleEvery = 1000;
const restMs = 20000;

const LISTEN = `
  const [done] = arguments;
  const shell = window.velmoraShell;
  window.benchDelivered = 0;
  const handler = shell.registerCallback(() => { window.benchDelivered += 1; });
  shell.invoke('plugin:event|listen', { event: 'compress-progress', target: { kind: 'Any' }, handler })
    .then(() => done(null), (failure) => done(String(failure)));`;

const EMIT = `
  const [from, count, total, done] = arguments;
  const sent = [];
  for (let i = 1; i <= count; i += 1) {
    const payload = { done: from + i, total, album: 'Ceremony' };
    sent.push(window.velmoraShell.invoke('plugin:event|emit', { event: 'compress-progress', payload }));
  }
  Promise.all(sent).then(() => done(null), (failure) => done(String(failure)));`;

const app = await startApp({ name: 'bench-event-memory' });
try {
  const { page } = programProcesses(app);
  const sample = (what) => {
    const memory = memoryOf(page);
    console.log(`${what.padEnd(16)} page RSS/private dirty MB: ${memory.rss.toFixed(0)}/${memory.dirty.toFixed(0)}`);
    return memory;
  };
  // The page's own start-up garbage has gone by then.
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const before = sample('before');
  const failed = await app.driver.executeAsyncScript(LISTEN);
  if (failed) throw new Error(`listen failed: ${failed}`);
  for (let sent = 0; sent < events; sent += batch) {
    const count = Math.min(batch, events - sent);
    const failure = await app.driver.executeAsyncScript(EMIT, sent, count, events);
    if (failure) throw new Error(`emit failed: ${failure}`);
    if ((sent + count) % sampleEvery === 0 || sent + count === events) sample(`${sent + count} events`);
  }
  const delivered = await app.driver.executeScript('return window.benchDelivered');
  if (delivered !== events) throw new Error(`${delivered} of ${events} events reached the page`);
  await new Promise((resolve) => setTimeout(resolve, restMs));
  const rested = sample(`rested ${restMs / 1000} s`);
  const perThousand = (field) => (((rested[field] - before[field]) / events) * 1000).toFixed(1);
  console.log(`kept per 1,000 events after the rest: RSS ${perThousand('rss')} MB, private dirty ${perThousand('dirty')} MB`);
} finally {
  await app.stop();
}
