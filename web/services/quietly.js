// Calls nobody waits for: each variant says what happens to a failure.

// Starts `call` without waiting; its failure (thrown or rejected) is dropped.
export function quietly(call) {
  try {
    Promise.resolve(call()).catch(() => {});
  } catch {
    // a synchronous throw is dropped the same way
  }
}

// Wraps a removal so that it runs at most once, however many owners call it, and quietly.
export function onceQuietly(remove) {
  let done = false;
  return () => {
    if (done) return;
    done = true;
    quietly(remove);
  };
}
