import { openExternal } from '../services/index.js';
import { quietly } from '../services/quietly.js';

// Nobody waits for the shell to open a target, and a refused one is shown nowhere.
export function openQuietly(target) {
  quietly(() => openExternal(target));
}
