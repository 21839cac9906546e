// Where things are: the checkout, the built program, the artifacts folder.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const e2eDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const repoDir = path.resolve(e2eDir, '..');
export const artifactsDir = path.join(e2eDir, 'artifacts');

// The program under test: VELMORA_PROGRAM, else the automation build of the program in the
// README's build folder (the same code as build/velmora, plus the test switches).
export function programPath() {
  return process.env.VELMORA_PROGRAM || path.join(repoDir, 'build', 'velmora-automation');
}

export function ensureArtifactsDir() {
  fs.mkdirSync(artifactsDir, { recursive: true });
  return artifactsDir;
}

// A file name made safe from a test's own words ("01 shell: page" → "01-shell-page").
export function artifactName(text) {
  return String(text).replace(/[^A-Za-z0-9._-]+/g, '-').replace(/^-+|-+$/g, '') || 'artifact';
}
