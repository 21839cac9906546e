// Pure rules of the Event Detail screen: links, texts, edit values and the confirmed actions.

export const defaultSuggestedCount = 500;
export const noticeMs = 3000;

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
    suggestedDeliveryCount: event.suggestedDeliveryCount || defaultSuggestedCount,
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

// `held` is the event last loaded together with the slug it was loaded for; its details
// belong to `slug` only when that is the slug.
export function detailsBelongTo(held, slug) {
  return Boolean(held) && held.slug === slug;
}

export function hasCover(event) {
  return Boolean(event && event.coverImage);
}

// Texts of the four actions that ask first; the screen names each one's call.
export const confirmedActions = Object.freeze({
  reopen: {
    title: 'Reopen gallery',
    okLabel: 'Reopen',
    question:
      'Reopen this gallery so the client can revise their selection? Their current submission will be unlocked.',
    busy: 'Reopening…',
    notice: 'Reopened for the client.',
  },
  toSharing: {
    title: 'Convert to sharing',
    okLabel: 'Convert',
    question:
      'Convert this event to a view-only sharing gallery? The client will only browse the kept photos — no more deletions.',
    busy: 'Converting…',
    notice: 'Converted to sharing gallery.',
  },
  toSelection: {
    title: 'Convert to selection',
    okLabel: 'Convert',
    question:
      'Switch this gallery back to selection mode? The client will be able to mark photos for deletion again.',
    busy: 'Converting…',
    notice: 'Switched to selection gallery.',
  },
  remove: {
    title: 'Delete event',
    okLabel: 'Delete',
    question:
      'Permanently delete this event and its uploaded previews on the server? Your original photos are NOT affected.',
  },
});

// A raw download: the body is taken as bytes, never read as JSON.
export async function downloadBytes(url, headers, fetchImpl = globalThis.fetch) {
  const response = await fetchImpl(url, { method: 'GET', headers: { ...headers } });
  if (!response.ok) throw new Error(`Download failed (${response.status})`);
  return new Uint8Array(await response.arrayBuffer());
}
