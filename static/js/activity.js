// Which work is under way, so that a button is disabled while any request
// that it would clash with runs, and the shutdown dialog can warn about
// work that would be cut short.

const reasons = new WeakMap();
let running = 0;

// Disables `control` while at least one reason holds it.
export function hold(control, reason, on) {
  const set = reasons.get(control) || new Set();
  if (on) {
    set.add(reason);
  } else {
    set.delete(reason);
  }
  reasons.set(control, set);
  control.disabled = set.size > 0;
}

export async function track(work) {
  running += 1;
  try {
    return await work();
  } finally {
    running -= 1;
  }
}

export function isBusy() {
  return running > 0;
}
