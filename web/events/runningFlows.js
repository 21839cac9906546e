// The New Event flows running now, at most one per originals folder. A flow outlives its
// screen, so the record lives here: a later screen on the same folder sees the run and its
// progress and does not start a second job on the same files. A folder is known by its
// normal form, so "/a/b", "/a/b/" and "/a//b" are one folder.
import { useCallback, useSyncExternalStore } from 'react';
import { normalFolder } from '../services/paths.js';

const runs = new Map(); // normal folder -> { owner, phase, progress }
const listeners = new Set();

function changed() {
  for (const listener of [...listeners]) listener();
}

function subscribeRuns(listener) {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

function runOn(folder) {
  return runs.get(normalFolder(folder)) ?? null;
}

// Takes the folder for one flow, or answers null when a flow already runs on it. `owner`
// tells the screen that started the run apart from later ones.
export function claimFolder(chosen, owner, start) {
  const folder = normalFolder(chosen);
  if (runs.has(folder)) return null;
  const claim = {};
  let record = { owner, ...start };
  runs.set(folder, record);
  changed();
  claim.report = (change) => {
    if (runs.get(folder) !== record) return;
    record = { ...record, ...change };
    runs.set(folder, record);
    changed();
  };
  claim.release = () => {
    if (runs.get(folder) !== record) return;
    runs.delete(folder);
    changed();
  };
  return claim;
}

// The run on `folder` as a render value; a new record on every change.
export function useRunOn(folder) {
  const read = useCallback(() => runOn(folder), [folder]);
  return useSyncExternalStore(subscribeRuns, read);
}
