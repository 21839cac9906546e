// The toast bus: one listener set and one id counter for the page's whole life.

const listeners = new Set();
let lastId = 0;

export function subscribeToasts(listener) {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

// Empty, null, absent (and the other falsy values, 0 included) publish nothing and use no id;
// so does a value whose text form is empty, such as an empty array.
export function publishToast(kind, text) {
  if (!text) return;
  const message = String(text);
  if (message === '') return;
  lastId += 1;
  const published = { id: lastId, kind, message };
  for (const listener of [...listeners]) listener(published);
}

export const toast = {
  error: (text) => publishToast('err', text),
  success: (text) => publishToast('ok', text),
  info: (text) => publishToast('info', text),
};
