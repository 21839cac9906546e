import { invoke, registerCallback, unregisterCallback } from './bridge.js';

const progressEvent = 'compress-progress';

// Listens for the host's compression progress. Resolves, once the event service has
// answered, with an asynchronous unsubscribe function.
export async function onCompressProgress(callback) {
  const handler = registerCallback((delivery) => callback(delivery?.payload));
  let listenerId;
  try {
    listenerId = await invoke('plugin:event|listen', {
      event: progressEvent,
      target: { kind: 'Any' },
      handler,
    });
  } catch (failure) {
    unregisterCallback(handler);
    throw failure;
  }

  let removed = false;
  return async function unsubscribe() {
    if (removed) return;
    removed = true;
    unregisterCallback(handler);
    // No more deliveries reach the page once the callback is gone, so a failed unlisten
    // changes nothing the caller could act on.
    await invoke('plugin:event|unlisten', { event: progressEvent, eventId: listenerId }).catch(
      () => undefined,
    );
  };
}
