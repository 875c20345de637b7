import assert from 'node:assert/strict';
import { describe, it, afterEach } from 'node:test';

import { createFakeClock } from './fake_clock.mjs';

import {
  NAVIGATION_TIMEOUT_MS,
  RETRY_DELAYS_MS,
  createStartPage,
  probeHostedProduct,
  resolveTarget,
} from '../../web/start_page_module.mjs';

const HOME = 'https://app.example.test/';

describe('resolveTarget', () => {
  const cases = [
    ['absent', undefined, HOME],
    ['null', null, HOME],
    ['empty', '', HOME],
    ['relative path', '/projects/7', HOME],
    ['malformed', 'https://exa mple.test/', HOME],
    ['same origin, normalised', 'HTTPS://APP.example.test:443/a/../projects?x=1#y', 'https://app.example.test/projects?x=1#y'],
    ['same origin, bare', 'https://app.example.test', HOME],
    ['another port', 'https://app.example.test:8443/projects', HOME],
    ['another scheme', 'http://app.example.test/projects', HOME],
    ['another host', 'https://evil.example.test/', HOME],
    ['user info on another host', 'https://app.example.test@evil.example.test/', HOME],
    ['opaque origin', 'data:text/html,hello', HOME],
    ['javascript url', 'javascript:alert(1)', HOME],
  ];
  for (const [name, requested, expected] of cases) {
    it(name, () => assert.equal(resolveTarget(HOME, requested), expected));
  }

  it('normalises home itself', () => {
    assert.equal(resolveTarget('https://APP.example.test', undefined), HOME);
  });

  it('never equates two opaque origins', () => {
    assert.equal(resolveTarget('blob:null/x', 'data:,y'), 'blob:null/x');
  });
});

describe('probeHostedProduct', () => {
  const clock = createFakeClock();
  afterEach(() => clock.uninstall());

  function recordingFetch(answer) {
    const calls = [];
    const fetchFunction = (url, init) => {
      calls.push({ url, init });
      return answer(init);
    };
    return { calls, fetchFunction };
  }

  it('requests the root of the origin with HEAD, no-cors and no-store', async () => {
    const { calls, fetchFunction } = recordingFetch(async () => ({ status: 200 }));
    assert.equal(await probeHostedProduct('https://app.example.test/deep/path?q=1#f', fetchFunction), true);
    assert.equal(calls.length, 1);
    assert.equal(calls[0].url, 'https://app.example.test/');
    assert.equal(calls[0].init.method, 'HEAD');
    assert.equal(calls[0].init.mode, 'no-cors');
    assert.equal(calls[0].init.cache, 'no-store');
    assert.ok(calls[0].init.signal instanceof AbortSignal);
  });

  for (const [name, response] of [
    ['status 500', { status: 500, type: 'basic' }],
    ['an opaque answer', { status: 0, type: 'opaque' }],
  ]) {
    it(`counts ${name} as reachable`, async () => {
      const { fetchFunction } = recordingFetch(async () => response);
      assert.equal(await probeHostedProduct(HOME, fetchFunction), true);
    });
  }

  it('is false at once when fetch rejects, and clears its abort timer', async () => {
    clock.install();
    const { calls, fetchFunction } = recordingFetch(async () => {
      throw new TypeError('network');
    });
    assert.equal(await probeHostedProduct(HOME, fetchFunction), false);
    assert.equal(clock.pendingCount, 0);
    clock.tick(60000);
    assert.equal(calls[0].init.signal.aborted, false);
  });

  it('is false at once when fetch throws synchronously', async () => {
    const fetchFunction = () => {
      throw new TypeError('bad');
    };
    assert.equal(await probeHostedProduct(HOME, fetchFunction), false);
  });

  it('aborts a fetch that never answers after the time-out', async () => {
    clock.install();
    const { calls, fetchFunction } = recordingFetch(
      (init) =>
        new Promise((resolve, reject) => {
          init.signal.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
        }),
    );
    let result;
    const probe = probeHostedProduct(HOME, fetchFunction).then((value) => {
      result = value;
    });
    clock.tick(7999);
    await Promise.resolve();
    assert.equal(result, undefined);
    assert.equal(calls[0].init.signal.aborted, false);
    clock.tick(1);
    await probe;
    assert.equal(result, false);
    assert.equal(calls[0].init.signal.aborted, true);
  });

  it('gives up on time even when fetch ignores the abort', async () => {
    clock.install();
    const probe = probeHostedProduct(HOME, () => new Promise(() => {}), 500);
    clock.tick(500);
    assert.equal(await probe, false);
  });

  it('uses the global fetch at the time of the call by default', async () => {
    const saved = globalThis.fetch;
    const seen = [];
    globalThis.fetch = async (url) => {
      seen.push(url);
      return { status: 204 };
    };
    try {
      assert.equal(await probeHostedProduct('https://app.example.test/x'), true);
    } finally {
      globalThis.fetch = saved;
    }
    assert.deepEqual(seen, ['https://app.example.test/']);
  });
});

// A start page whose probe answers are handed out by the test, with a manual clock.
function harness() {
  const events = [];
  const renders = [];
  const pendingProbes = [];
  const timers = new Map();
  let nextTimer = 1;
  const page = createStartPage({
    target: HOME,
    probe: (target) => {
      events.push(['probe', target]);
      return new Promise((resolve, reject) => pendingProbes.push({ resolve, reject }));
    },
    navigate: (target) => events.push(['navigate', target]),
    render: (state) => {
      renders.push(state);
      events.push(['render', state]);
    },
    setTimer: (callback, delay) => {
      const id = nextTimer++;
      timers.set(id, { callback, delay });
      events.push(['setTimer', delay]);
      return id;
    },
    clearTimer: (id) => {
      timers.delete(id);
      events.push(['clearTimer']);
    },
  });
  return {
    page,
    events,
    renders,
    timers,
    probesStarted: () => events.filter(([kind]) => kind === 'probe').length,
    async answer(value) {
      const probe = pendingProbes.shift();
      assert.ok(probe, 'a probe is in flight');
      if (value instanceof Error) {
        probe.reject(value);
      } else {
        probe.resolve(value);
      }
      await settle();
    },
    pendingDelay() {
      assert.equal(timers.size, 1, 'exactly one timer is pending');
      return [...timers.values()][0].delay;
    },
    async fire() {
      assert.equal(timers.size, 1, 'exactly one timer is pending');
      const [id, { callback }] = [...timers.entries()][0];
      timers.delete(id);
      callback();
      await settle();
    },
  };
}

async function settle() {
  for (let i = 0; i < 5; i += 1) {
    await Promise.resolve();
  }
}

describe('createStartPage', () => {
  it('exports the retry delays and the navigation time-out', () => {
    assert.deepEqual(RETRY_DELAYS_MS, [2000, 4000, 8000, 15000, 30000]);
    assert.equal(NAVIGATION_TIMEOUT_MS, 20000);
  });

  it('gives connect and retryNow as one function', () => {
    const { page } = harness();
    assert.equal(page.connect, page.retryNow);
  });

  it('renders loading twice, navigates and arms the navigation watch on success', async () => {
    const h = harness();
    const connected = h.page.connect();
    assert.deepEqual(h.renders, ['loading']);
    await h.answer(true);
    await connected;
    assert.deepEqual(h.renders, ['loading', 'loading']);
    assert.deepEqual(
      h.events.filter(([kind]) => kind === 'navigate'),
      [['navigate', HOME]],
    );
    assert.equal(h.pendingDelay(), NAVIGATION_TIMEOUT_MS);
  });

  it('renders loading, offline, checking, loading when the second attempt succeeds', async () => {
    const h = harness();
    h.page.connect();
    await h.answer(false);
    assert.equal(h.pendingDelay(), 2000);
    await h.fire();
    await h.answer(true);
    assert.deepEqual(h.renders, ['loading', 'offline', 'checking', 'loading']);
  });

  it('treats a rejected probe as unreachable', async () => {
    const h = harness();
    h.page.connect();
    await h.answer(new Error('boom'));
    assert.deepEqual(h.renders, ['loading', 'offline']);
    assert.equal(h.pendingDelay(), 2000);
  });

  it('waits 2, 4, 8, 15 and then always 30 seconds between failures', async () => {
    const h = harness();
    h.page.connect();
    const delays = [];
    for (let failure = 0; failure < 8; failure += 1) {
      await h.answer(false);
      delays.push(h.pendingDelay());
      await h.fire();
    }
    assert.deepEqual(delays, [2000, 4000, 8000, 15000, 30000, 30000, 30000, 30000]);
    assert.equal(h.timers.size, 0);
    assert.equal(h.probesStarted(), 9);
  });

  it('ignores retryNow while a probe is in flight', async () => {
    const h = harness();
    h.page.connect();
    await h.page.retryNow();
    await h.page.connect();
    assert.equal(h.probesStarted(), 1);
    assert.deepEqual(h.renders, ['loading']);
    assert.equal(h.timers.size, 0);
  });

  it('cancels the pending retry and probes at once on retryNow while offline', async () => {
    const h = harness();
    h.page.connect();
    await h.answer(false);
    assert.equal(h.timers.size, 1);
    h.page.retryNow();
    assert.equal(h.timers.size, 0);
    assert.equal(h.probesStarted(), 2);
    assert.deepEqual(h.renders, ['loading', 'offline', 'checking']);
    await h.answer(false);
    assert.equal(h.pendingDelay(), 4000);
  });

  it('keeps at most one timer pending', async () => {
    const h = harness();
    h.page.connect();
    await h.answer(false);
    h.page.retryNow();
    await h.answer(true);
    h.page.retryNow();
    await h.answer(false);
    assert.equal(h.timers.size, 1);
  });

  it('goes offline when the navigation watch runs out and keeps trying', async () => {
    const h = harness();
    h.page.connect();
    await h.answer(true);
    await h.fire();
    assert.deepEqual(h.renders, ['loading', 'loading', 'offline']);
    assert.equal(h.pendingDelay(), 2000);
    await h.fire();
    assert.equal(h.probesStarted(), 2);
    assert.deepEqual(h.renders.at(-1), 'checking');
  });

  it('cancels the navigation watch on retryNow while navigating', async () => {
    const h = harness();
    h.page.connect();
    await h.answer(true);
    h.page.retryNow();
    assert.equal(h.timers.size, 0);
    assert.deepEqual(h.renders, ['loading', 'loading', 'loading']);
  });

  it('keeps the failure count across a successful probe', async () => {
    const h = harness();
    h.page.connect();
    for (let failure = 0; failure < 4; failure += 1) {
      await h.answer(false);
      await h.fire();
    }
    await h.answer(true);
    assert.equal(h.renders.at(-1), 'loading');
    assert.equal(h.pendingDelay(), NAVIGATION_TIMEOUT_MS);
    await h.fire();
    assert.equal(h.renders.at(-1), 'offline');
    assert.equal(h.pendingDelay(), 30000);
  });

  it('still reaches the offline surface when navigate throws', async () => {
    const renders = [];
    const timers = [];
    const page = createStartPage({
      target: HOME,
      probe: async () => true,
      navigate: () => {
        throw new TypeError('blocked');
      },
      render: (state) => renders.push(state),
      setTimer: (callback, delay) => timers.push({ callback, delay }),
      clearTimer: () => {},
    });
    await assert.rejects(page.connect(), TypeError);
    assert.deepEqual(
      timers.map(({ delay }) => delay),
      [NAVIGATION_TIMEOUT_MS],
    );
    timers[0].callback();
    assert.deepEqual(renders, ['loading', 'loading', 'offline']);
  });
});
