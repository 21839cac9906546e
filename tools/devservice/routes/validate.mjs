// Checks of the bodies the front end sends; each failure is a 400 with a readable text.
import { HttpError, isSafeRelpath, slugPattern } from '../store.mjs';

function fail(message) {
  throw new HttpError(400, message);
}

export function requiredText(body, key, { max = 200 } = {}) {
  const value = body[key];
  if (typeof value !== 'string' || value.trim() === '') fail(`${key} is required.`);
  if (value.length > max) fail(`${key} is too long.`);
  return value;
}

export function optionalText(body, key, fallback, { max = 200 } = {}) {
  const value = body[key];
  if (value === undefined || value === null) return fallback;
  if (typeof value !== 'string') fail(`${key} must be a text.`);
  if (value.length > max) fail(`${key} is too long.`);
  return value;
}

export function optionalCount(body, key, fallback) {
  const value = body[key];
  if (value === undefined) return fallback;
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0 || value > 1e9) {
    fail(`${key} must be a number of 0 or more.`);
  }
  return Math.floor(value);
}

export function eventSlug(value) {
  if (typeof value !== 'string' || !slugPattern.test(value)) {
    fail('eventSlug must be 1 to 60 characters of a-z, 0-9 and "-".');
  }
  return value;
}

export function galleryMode(value) {
  if (value === undefined) return 'selection';
  if (value !== 'selection' && value !== 'sharing') fail('mode must be "selection" or "sharing".');
  return value;
}

export function newEvent(body) {
  return {
    title: requiredText(body, 'title'),
    clientName: optionalText(body, 'clientName', ''),
    galleryPw: optionalText(body, 'password', ''),
    suggestedDeliveryCount: optionalCount(body, 'suggestedDeliveryCount', 0),
    eventSlug: eventSlug(body.eventSlug),
    mode: galleryMode(body.mode),
  };
}

// Only the members present change; others of the body are ignored.
export function eventPatch(body) {
  const changes = {};
  if (body.title !== undefined) changes.title = requiredText(body, 'title');
  if (body.clientName !== undefined) changes.clientName = optionalText(body, 'clientName', '');
  if (body.password !== undefined) changes.galleryPw = optionalText(body, 'password', '');
  if (body.suggestedDeliveryCount !== undefined) {
    changes.suggestedDeliveryCount = optionalCount(body, 'suggestedDeliveryCount', 0);
  }
  if (body.coverImage !== undefined) {
    const cover = body.coverImage;
    if (cover !== '' && !isSafeRelpath(cover)) fail('coverImage must be a file of the event.');
    changes.coverImage = cover;
  }
  return changes;
}
