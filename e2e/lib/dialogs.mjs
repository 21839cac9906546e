// The dialog-answers file: with automation allowed and VELMORA_TEST_DIALOG_ANSWERS naming it,
// the program shows no native dialogs; each dialog takes (and removes) the first answer of
// its kind: { "open": [...], "save": [...], "message": [...], "confirm": [...] }.
// Answers are a string or null (open, save, message) or a bool (confirm). A dialog with no
// answer left is answered as cancelled.
import fs from 'node:fs';

export function writeDialogAnswers(file, answers = {}) {
  const content = { open: [], save: [], message: [], confirm: [], ...answers };
  const temp = `${file}.writing`;
  fs.writeFileSync(temp, JSON.stringify(content));
  fs.renameSync(temp, file);
}

export function readDialogAnswers(file) {
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}
