import { openExternal } from '../services/index.js';

// Nobody waits for the shell to open a target, and a refused one is shown nowhere.
export function openQuietly(target) {
  Promise.resolve()
    .then(() => openExternal(target))
    .catch(() => {});
}
