// Pure rules of the Event Detail screen: links, texts, edit values and the confirmed actions.

export const DEFAULT_SUGGESTED_COUNT = 500;
export const NOTICE_MS = 3000;
export const COVER_FILE = 'cover.webp';

export function isSharing(event) {
  return Boolean(event) && event.mode === 'sharing';
}

// Nothing is encoded: the link is shown and shared exactly as the service builds it.
export function galleryLink(baseUrl, photographerSlug, slug) {
  return `${baseUrl}/${photographerSlug}/gallery/${slug}`;
}

export function shareText(event, link) {
  return [event.title, `View your gallery: ${link}`, `Password: ${event.galleryPw}`].join('\n');
}

export function whatsAppUrl(text) {
  return `https://wa.me/?text=${encodeURIComponent(text)}`;
}

export function reportFileName(slug, ext) {
  return `${slug}-deletion-report.${ext}`;
}

export function editValuesFrom(event) {
  return {
    title: event.title,
    clientName: event.clientName,
    password: event.galleryPw,
    suggestedDeliveryCount: event.suggestedDeliveryCount || DEFAULT_SUGGESTED_COUNT,
  };
}

export function detailsPatch(values) {
  return {
    title: values.title,
    clientName: values.clientName,
    password: values.password,
    suggestedDeliveryCount: Number(values.suggestedDeliveryCount),
  };
}

export function hasCover(event) {
  return Boolean(event && event.coverImage);
}

// The four actions that ask first. `call` names the method of `api`.
export const CONFIRMED_ACTIONS = Object.freeze({
  reopen: {
    title: 'Reopen gallery',
    okLabel: 'Reopen',
    question:
      'Reopen this gallery so the client can revise their selection? Their current submission will be unlocked.',
    busy: 'Reopening…',
    call: 'reopen',
    notice: 'Reopened for the client.',
  },
  toSharing: {
    title: 'Convert to sharing',
    okLabel: 'Convert',
    question:
      'Convert this event to a view-only sharing gallery? The client will only browse the kept photos — no more deletions.',
    busy: 'Converting…',
    call: 'convertToSharing',
    notice: 'Converted to sharing gallery.',
  },
  toSelection: {
    title: 'Convert to selection',
    okLabel: 'Convert',
    question:
      'Switch this gallery back to selection mode? The client will be able to mark photos for deletion again.',
    busy: 'Converting…',
    call: 'convertToSelection',
    notice: 'Switched to selection gallery.',
  },
  remove: {
    title: 'Delete event',
    okLabel: 'Delete',
    question:
      'Permanently delete this event and its uploaded previews on the server? Your original photos are NOT affected.',
    busy: '',
    call: 'deleteEvent',
    notice: '',
    leavesScreen: true,
  },
});

// A raw download: the body is taken as bytes, never read as JSON.
export async function downloadBytes(url, headers, fetchImpl = globalThis.fetch) {
  const response = await fetchImpl(url, { method: 'GET', headers: { ...headers } });
  if (!response.ok) throw new Error(`Download failed (${response.status})`);
  return new Uint8Array(await response.arrayBuffer());
}
