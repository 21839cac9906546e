// Every way a screen turns a failure into text. Host commands reject with plain texts,
// remote requests with Error objects; each form below says what it does with either.

// The failure's own text: a host text, or an error's message; null when it has none.
const own = (failure) =>
  (typeof failure === 'string' ? failure : typeof failure?.message === 'string' ? failure.message : '') || null;

// Plain string form: host texts unchanged, error objects as "Name: message".
export const plainString = (failure) => String(failure);

// The own text, else a fixed text of the caller (sign-in, contact, dashboard).
export const messageOr = (failure, fallback) => own(failure) ?? fallback;

// The own text, else the plain string form (Event Detail, New Event dialogs and scan).
export const messageOrPlain = (failure) => own(failure) ?? String(failure);

// The New Event flow's failure path: a non-empty message, else a text as it is, else JSON.
export function flowText(failure) {
  if (typeof failure?.message === 'string' && failure.message !== '') return failure.message;
  if (typeof failure === 'string') return failure;
  try {
    const json = JSON.stringify(failure);
    return json === undefined ? String(failure) : json;
  } catch {
    return String(failure);
  }
}
