// The end-to-end harness: start the real program, drive it, answer its dialogs, run the
// local service. Screen tests import from here.
export { startApp } from './app.mjs';
export { startDevService, devServiceAvailable, devServicePort } from './devservice.mjs';
export { writeDialogAnswers, readDialogAnswers } from './dialogs.mjs';
export { artifactsDir, programPath, repoDir } from './paths.mjs';
