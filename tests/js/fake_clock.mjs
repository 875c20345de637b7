// A manual clock for the code that calls the global setTimeout and clearTimeout.
// node:test's own timer mocks differ between Node releases, so the tests bring
// their own: install() swaps the globals, tick(ms) runs the timers that fall due,
// earliest first, and uninstall() puts the real functions back.
export function createFakeClock() {
  const pending = new Map();
  let now = 0;
  let nextId = 1;
  let saved = null;

  function setTimeoutFake(callback, delay = 0, ...args) {
    const id = nextId++;
    pending.set(id, { due: now + Math.max(0, Number(delay) || 0), callback, args });
    return id;
  }

  function clearTimeoutFake(id) {
    pending.delete(id);
  }

  function nextDue(limit) {
    let found = null;
    for (const [id, timer] of pending) {
      // Map order is creation order, so equal due times keep that order.
      if (timer.due <= limit && (found === null || timer.due < found.timer.due)) {
        found = { id, timer };
      }
    }
    return found;
  }

  return {
    install() {
      if (saved !== null) {
        throw new Error('the fake clock is already installed');
      }
      saved = { setTimeout: globalThis.setTimeout, clearTimeout: globalThis.clearTimeout };
      globalThis.setTimeout = setTimeoutFake;
      globalThis.clearTimeout = clearTimeoutFake;
    },
    uninstall() {
      if (saved === null) {
        return;
      }
      globalThis.setTimeout = saved.setTimeout;
      globalThis.clearTimeout = saved.clearTimeout;
      saved = null;
      pending.clear();
      now = 0;
    },
    tick(ms) {
      const end = now + ms;
      for (let due = nextDue(end); due !== null; due = nextDue(end)) {
        pending.delete(due.id);
        now = due.timer.due;
        due.timer.callback(...due.timer.args);
      }
      now = end;
    },
    get pendingCount() {
      return pending.size;
    },
  };
}
