// Pure rules of the New Event screen: limits, checks, texts. No service calls here.

export const defaultPhotoLimit = 1000;

// The cover's name in the temp folder, as the host's cover commands write it.
export const coverFile = 'cover.webp';

// Sizes and qualities handed to the host's compression job.
export const compressionPresets = Object.freeze({ thumbW: 400, thumbQ: 74, viewW: 1400, viewQ: 83 });

export const phases = Object.freeze({
  idle: 'idle',
  compress: 'compress',
  upload: 'upload',
  finalize: 'finalize',
  done: 'done',
});

export function photoLimit(meInfo) {
  const limit = meInfo && meInfo.maxPhotosPerEvent;
  return limit ? limit : defaultPhotoLimit;
}

export function isBusy(phase) {
  return phase !== phases.idle && phase !== phases.done;
}

export function progressPercent(progress) {
  if (!progress || !progress.total) return 0;
  // In integers: done/total*100 in floating point misses halves such as 23/40 = 57.5.
  const { done, total } = progress;
  return Math.floor((200 * done + total) / (2 * total));
}

export function progressHeading(phase) {
  if (phase === phases.compress) return 'Preparing (compressing to WebP)…';
  if (phase === phases.upload) return 'Uploading to server…';
  return 'Finishing…';
}

export function progressLine(progress) {
  let line = `${progress.done} / ${progress.total}`;
  if (progress.album) line += ` · ${progress.album}`;
  return `${line} · ${progressPercent(progress)}%`;
}

export function scanSummary(scan) {
  const line = `${scan.total} photos across ${scan.albums.length} album(s)`;
  return scan.has_temp ? `${line} · previous attempt found (will resume)` : line;
}

// Checks after a successful scan; the first that applies wins. Null when the folder is fine.
export function scanProblem(scan, limit) {
  if (scan.conflicts && scan.conflicts.length > 0) {
    return `Folder has reserved names: ${scan.conflicts.join(', ')}. Rename them first.`;
  }
  if (scan.total === 0) return 'No JPEGs found in this folder (or its album subfolders).';
  if (scan.total > limit) {
    return `This folder has ${scan.total} photos, but your plan allows ${limit} per event. Remove some or ask your admin to raise the limit.`;
  }
  return null;
}

// Checks before a start; the first failing one wins. Null when the start may go on.
export function startProblem({ title, folder, scan, limit }) {
  if (String(title ?? '').trim() === '') return 'Enter an event title.';
  if (!folder || !scan || scan.total === 0) return 'Pick a folder with album subfolders of JPEGs.';
  if (scan.conflicts && scan.conflicts.length > 0) return 'Resolve reserved folder names first.';
  if (scan.total > limit) return `This event exceeds your ${limit}-photo limit (${scan.total} found).`;
  return null;
}

// Field order matters: the service receives the members as written here. The count arrives
// as the input's text (an emptied input gives 0).
export function newEventBody({ title, clientName, password, suggestedDeliveryCount, slug, mode }) {
  return {
    title,
    clientName,
    password,
    suggestedDeliveryCount: Number(suggestedDeliveryCount),
    eventSlug: slug,
    mode,
  };
}

// The question before photos go into an event that this folder did not start, naming what
// the probe told of that event.
export function existingEventDialog(event, slug) {
  const name = typeof event?.title === 'string' && event.title !== '' ? event.title : slug;
  const client = typeof event?.clientName === 'string' && event.clientName.trim() !== '' ? ` for ${event.clientName}` : '';
  const count = Number.isInteger(event?.totalPhotos) && event.totalPhotos >= 0
    ? ` with ${event.totalPhotos} ${event.totalPhotos === 1 ? 'photo' : 'photos'}`
    : '';
  return {
    question: `An event named ${name}${client} already exists${count}. Upload these photos into it?`,
    title: 'Event already exists',
    okLabel: 'Upload',
  };
}

// Which event a folder's temp folder belongs to: a record the flow writes into the temp
// folder as a run starts compressing, so it goes when the temp folder goes. The temp folder
// alone only shows that some earlier run worked in this folder, not for which event.
export const tempRecordName = '_event.json';

export function tempRecordBytes(slug) {
  return new TextEncoder().encode(JSON.stringify({ eventSlug: slug }));
}

// The slug a record names, or null when it names none (not UTF-8, not JSON, no slug text).
export function tempRecordSlug(bytes) {
  try {
    const record = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
    return typeof record?.eventSlug === 'string' ? record.eventSlug : null;
  } catch {
    return null;
  }
}

// Shown when the photographer chose not to upload into the existing event.
export const existingDeclinedText = 'The photos were not uploaded. Choose another title to create a new event instead.';

// Logged when the question would be needed but its screen has gone: nobody is asked.
export const existingUnaskedLog = 'event exists (not confirmed, screen left): stopped, nothing uploaded';

// Raised then as well: the photographer has left the screen and would otherwise not know.
export function existingUnaskedText(title) {
  return `Nothing was uploaded for ${String(title).trim()}: an event with this title already exists. Start the upload again to choose whether the photos go into it.`;
}

// Shown while a flow of an earlier screen still works on the chosen folder.
export const folderInUseText =
  'This folder is still being uploaded from an earlier start. Start again once that upload has finished.';

// One call is one line of the log: line breaks inside a text (service answers quoted in an
// error message carry them) are folded into blanks.
export function debugLine(text, now = new Date()) {
  return `${now.toISOString()} ${String(text).replace(/\r\n|\r|\n/g, ' ')}`;
}
