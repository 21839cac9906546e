// The New Event upload flow as one awaited sequence. It talks to the screen only through
// `hooks`, so it runs on unchanged (and still reaches `onDone`) after the screen is gone.
import {
  api,
  compressCover,
  compressEvent,
  debugLog,
  deleteTemp,
  joinPath,
  makeFolder,
  onCompressProgress,
  readBytes,
  tempFolderName,
  toast,
  uploadTempFiles,
  writeFile,
} from '../services/index.js';
import { flowText, plainString } from '../services/failureText.js';
import { onceQuietly, quietly } from '../services/quietly.js';
import {
  coverFile,
  phases,
  compressionPresets,
  debugLine,
  existingDeclinedText,
  existingEventDialog,
  existingUnaskedLog,
  existingUnaskedText,
  tempRecordBytes,
  tempRecordName,
  tempRecordSlug,
} from './newEventRules.js';

const uploadLogEvery = 25;

// Milestone logger for one originals folder: the debug log is never awaited, so logging
// cannot slow the flow or fail it.
export function makeFlowLogger(folder) {
  return (text) => {
    quietly(() => debugLog(folder, debugLine(text)));
    console.log('[brn]', text);
  };
}

// The event on the service under this slug, or null when the probe fails in any way.
async function probeEvent(slug) {
  try {
    const answer = await api.getEvent(slug);
    return answer?.event ?? {};
  } catch {
    return null;
  }
}

const tempRecordPath = (folder) => joinPath(folder, `${tempFolderName}/${tempRecordName}`);

// The slug of the event whose run last compressed into this folder's temp folder, or null
// when that cannot be told: no temp folder, a temp folder without a record, an unreadable one.
async function tempFolderEvent(folder) {
  try {
    return tempRecordSlug(await readBytes(tempRecordPath(folder)));
  } catch {
    return null;
  }
}

// From here on the temp folder holds this run's work. Both steps are quiet: an originals
// folder that has gone is the compression's failure to tell, and the file service makes no
// missing parent, so it does not bring that folder back.
async function recordTempFolderEvent(folder, slug) {
  try {
    await makeFolder(joinPath(folder, tempFolderName));
  } catch {
    // there already, or no originals folder to hold it
  }
  try {
    await writeFile(tempRecordPath(folder), tempRecordBytes(slug));
  } catch {
    // the folder keeps whatever record it had
  }
}

/**
 * Runs one flow. `run` holds the values frozen at the start: folder, slug, coverPath, body.
 * `hooks`: setPhase(phase), setProgress(record), holdListener(release | null),
 * showError(text), onDone(slug), confirmExisting({ question, title, okLabel }) resolving
 * true or false, or null when no screen is left to ask. Resolves true when the event was
 * finished, false after the failure path or an unanswered or declined question; never
 * rejects.
 */
export async function runNewEventFlow(run, hooks) {
  const { folder, slug, coverPath, body } = run;
  const log = makeFlowLogger(folder);
  log(`start slug=${slug}`);
  try {
    const existing = await probeEvent(slug);
    if (existing) {
      // Unless this folder's earlier attempt was for this very event, the slug may well name
      // another client's event.
      if ((await tempFolderEvent(folder)) !== slug) {
        const answer = await hooks.confirmExisting(existingEventDialog(existing, slug));
        if (answer === null) {
          log(existingUnaskedLog);
          toast.error(existingUnaskedText(body.title));
          return false;
        }
        if (answer !== true) {
          hooks.showError(existingDeclinedText);
          return false;
        }
      }
      log('event exists (resume)');
    } else {
      await api.createEvent(body);
      log('event created');
    }

    hooks.setPhase(phases.compress);
    const release = onceQuietly(await onCompressProgress((payload) => hooks.setProgress(payload)));
    hooks.holdListener(release);
    let compressed;
    try {
      await recordTempFolderEvent(folder, slug);
      compressed = await compressEvent(folder, compressionPresets);
    } finally {
      hooks.holdListener(null);
      release();
    }
    log(`compressed photos=${compressed.total} files=${compressed.relpaths.length}`);
    const files = [...compressed.relpaths];

    let coverMade = false;
    if (coverPath) {
      try {
        files.push(await compressCover(folder, coverPath));
        coverMade = true;
        log('cover compressed');
      } catch (failure) {
        log(`cover skipped: ${plainString(failure)}`);
      }
    }

    hooks.setPhase(phases.upload);
    hooks.setProgress({ done: 0, total: files.length, album: '' });
    await uploadTempFiles(folder, files, slug, {
      onProgress: (progress) => {
        hooks.setProgress(progress);
        if (progress.done % uploadLogEvery === 0) log(`uploaded ${progress.done}/${progress.total}`);
      },
    });
    log('upload complete');

    hooks.setPhase(phases.finalize);
    await api.finalize(slug);
    if (coverMade) {
      try {
        await api.updateEvent(slug, { coverImage: coverFile });
        log('cover set');
      } catch (failure) {
        log(`cover set failed: ${plainString(failure)}`);
      }
    }
    await deleteTemp(folder);
    log('finalized + temp deleted');
  } catch (failure) {
    const text = flowText(failure);
    log(`ERROR: ${text}`);
    hooks.showError(text);
    toast.error(text);
    hooks.setPhase(phases.idle);
    return false;
  }
  hooks.setPhase(phases.done);
  hooks.onDone(slug);
  return true;
}
