// Chooses the page to open, probes the hosted origin and retries until it
// answers. Touches no document, location or timer of its own (only the
// probe's abort timer), so the same text runs in the start page and under node.

export const RETRY_DELAYS_MS = [2000, 4000, 8000, 15000, 30000];
export const NAVIGATION_TIMEOUT_MS = 20000;
const PROBE_TIMEOUT_MS = 8000;

// Only an address on the hosted origin may be opened; anything else falls
// back to home. Opaque origins never equal each other.
export function resolveTarget(home, requested) {
  const homeUrl = new URL(home);
  if (requested === undefined || requested === null || requested === '') {
    return homeUrl.href;
  }
  let requestedUrl;
  try {
    requestedUrl = new URL(String(requested));
  } catch {
    return homeUrl.href;
  }
  if (requestedUrl.origin === 'null' || requestedUrl.origin !== homeUrl.origin) {
    return homeUrl.href;
  }
  return requestedUrl.href;
}

// Any answer counts, even an opaque or failing one: the hosted product then
// explains its own state. Only a rejection or the time-out means unreachable.
export async function probeHostedProduct(
  target,
  fetchFunction = globalThis.fetch,
  timeoutMs = PROBE_TIMEOUT_MS,
) {
  const controller = new AbortController();
  let timer;
  // Settles on the time-out even when the fetch function ignores the abort.
  const timedOut = new Promise((resolve) => {
    timer = setTimeout(() => {
      controller.abort();
      resolve(false);
    }, timeoutMs);
  });
  const answered = (async () => {
    await fetchFunction(new URL('/', target).href, {
      method: 'HEAD',
      mode: 'no-cors',
      cache: 'no-store',
      signal: controller.signal,
    });
    return true;
  })().catch(() => false);
  try {
    return await Promise.race([answered, timedOut]);
  } finally {
    clearTimeout(timer);
  }
}

export function createStartPage({ target, probe, navigate, render, setTimer, clearTimer }) {
  let failures = 0;
  let timer = null;
  let checking = false;

  function cancelTimer() {
    if (timer !== null) {
      clearTimer(timer);
      timer = null;
    }
  }

  function wait(callback, delay) {
    cancelTimer();
    timer = setTimer(callback, delay);
  }

  function unreachable() {
    render('offline');
    const delay = RETRY_DELAYS_MS[Math.min(failures, RETRY_DELAYS_MS.length - 1)];
    failures += 1;
    wait(connect, delay);
  }

  async function connect() {
    if (checking) {
      return;
    }
    checking = true;
    cancelTimer();
    render(failures === 0 ? 'loading' : 'checking');
    let reachable;
    try {
      reachable = Boolean(await probe(target));
    } catch {
      reachable = false;
    }
    checking = false;
    if (!reachable) {
      unreachable();
      return;
    }
    render('loading');
    // The watch is armed first so that a navigation that throws still ends
    // in the offline surface instead of a page that loads forever.
    wait(unreachable, NAVIGATION_TIMEOUT_MS);
    navigate(target);
  }

  return { connect, retryNow: connect };
}
