import { invoke } from './bridge.js';
import { writeBytes } from './native.js';

function openDialog({ title, directory, filters }) {
  return invoke('plugin:dialog|open', {
    options: { title, directory, multiple: false, filters },
  }).then((path) => path ?? null);
}

export function pickFolder(title) {
  return openDialog({ title: title || 'Select folder', directory: true, filters: [] });
}

export function pickReportCsv() {
  return openDialog({
    title: 'Select deletion report (CSV)',
    directory: false,
    filters: [{ name: 'Deletion report', extensions: ['csv'] }],
  });
}

export function pickBannerImage() {
  return openDialog({
    title: 'Choose banner image',
    directory: false,
    filters: [{ name: 'Image', extensions: ['png', 'jpg', 'jpeg', 'webp'] }],
  });
}

// Resolves with the path written, or null when the dialog was cancelled.
export async function saveBytesAs(proposedName, bytes) {
  const path = await invoke('plugin:dialog|save', { options: { defaultPath: proposedName } });
  if (!path) return null;
  await writeBytes(path, bytes);
  return path;
}

export async function confirmAction(message, options = {}) {
  const title = options?.title ?? 'Please confirm';
  const okLabel = options?.okLabel ?? 'Yes';
  const cancelLabel = options?.cancelLabel ?? 'Cancel';
  try {
    const pressed = await invoke('plugin:dialog|message', {
      message,
      title,
      kind: 'warning',
      buttons: { ok: okLabel, cancel: cancelLabel },
    });
    return pressed === okLabel;
  } catch {
    // The web view's own box still lets the user decide.
    try {
      return Boolean(window.confirm(String(message)));
    } catch {
      return false;
    }
  }
}
