(function installDiagnostics(config) {
  'use strict';
  if (window !== window.top) {
    return;
  }
  const origin = location.protocol + '//' + location.host;
  if (!config || !Array.isArray(config.origins) || !config.origins.includes(origin)) {
    return;
  }
  const bridge = window.__sash;
  if (!bridge || typeof bridge.invoke !== 'function') {
    return;
  }
  // Taken now, so that a page replacing it later does not receive records.
  const invoke = bridge.invoke.bind(bridge);

  const originalWarn = console.warn.bind(console);
  const pageId = crypto.randomUUID();
  const navigationEntry = performance.getEntriesByType('navigation')[0];
  const navigationType = (navigationEntry && navigationEntry.type) || 'unknown';
  const sensitive =
    /pass(word)?|secret|token|api[_-]?key|authorization|cookie|credential|private[_-]?key|^(body|content|prompt|messages)$/i;

  const MESSAGE_CHARACTERS = 8192;
  const MESSAGE_ENTRIES = 64;
  const ARGUMENTS_LOOKED_AT = 12;
  const STRING_CHARACTERS = 4096;
  const OTHER_CHARACTERS = 256;
  const DEPTH_LIMIT = 3;
  const KEYS_LOOKED_AT = 24;
  const KEY_CHARACTERS = 128;
  const RATE_WINDOW_MS = 1000;
  const RECORDS_PER_WINDOW = 60;
  const IN_FLIGHT_LIMIT = 8;
  const DROPPED_REPORT_IN_FLIGHT = 7;

  let inFlight = 0;
  let dropped = 0;
  let warned = false;
  let intervalStarted = Date.now();
  let sent = 0;

  const enumerable = Object.prototype.propertyIsEnumerable;

  const INDICES_LOOKED_AT = 4096;
  const typedArrayLength = Object.getOwnPropertyDescriptor(
    Object.getPrototypeOf(Uint8Array.prototype),
    'length',
  ).get;

  // How many indices may hold elements, read without any page getter.
  function indexCount(value) {
    if (Array.isArray(value)) {
      const length = Object.getOwnPropertyDescriptor(value, 'length');
      return length && typeof length.value === 'number' ? length.value : 0;
    }
    return typedArrayLength.call(value);
  }

  // The first keys of Object.keys(value), without listing them all: a page
  // may log an array of millions of elements or an object of as many keys.
  function firstKeys(value) {
    const keys = [];
    if (Array.isArray(value) || (ArrayBuffer.isView(value) && !(value instanceof DataView))) {
      // Indices come first among an array's keys, in order: the first ones
      // present are the first keys, whatever the length and the holes.
      const bound = Math.min(indexCount(value), INDICES_LOOKED_AT);
      for (let index = 0; index < bound && keys.length < KEYS_LOOKED_AT; index += 1) {
        if (enumerable.call(value, index)) {
          keys.push(String(index));
        }
      }
      if (keys.length === KEYS_LOOKED_AT) {
        return keys;
      }
      keys.length = 0;
    }
    // for...in visits the own keys first, in the order Object.keys gives them;
    // it throws where a Proxy in the prototype chain refuses to list its keys.
    try {
      for (const key in value) {
        if (enumerable.call(value, key)) {
          keys.push(key);
          if (keys.length === KEYS_LOOKED_AT) {
            break;
          }
        }
      }
    } catch {
      return Object.keys(value).slice(0, KEYS_LOOKED_AT);
    }
    return keys;
  }

  function normalize(value, budget, depth = 0, seen = new WeakSet()) {
    if (budget.characters <= 0) {
      return '[truncated]';
    }
    if (budget.entries-- <= 0) {
      return '[truncated]';
    }
    if (typeof value === 'string') {
      const kept = value.slice(0, Math.min(STRING_CHARACTERS, budget.characters));
      budget.characters -= kept.length;
      return kept;
    }
    if (value === null || typeof value === 'boolean' || typeof value === 'number') {
      return value;
    }
    if (typeof value !== 'object') {
      return String(value).slice(0, OTHER_CHARACTERS);
    }
    if (seen.has(value)) {
      return '[circular]';
    }
    if (depth >= DEPTH_LIMIT) {
      return '[depth limit]';
    }
    seen.add(value);
    if (value instanceof Error) {
      return {
        name: normalize(value.name, budget),
        message: normalize(value.message, budget),
        stack: normalize(value.stack, budget),
      };
    }
    // No prototype, so that a page key named __proto__ stays an ordinary key.
    const result = Object.create(null);
    for (const key of firstKeys(value)) {
      if (budget.characters <= 0 || budget.entries <= 0) {
        result.__truncated = true;
        break;
      }
      const kept = key.slice(0, KEY_CHARACTERS);
      budget.characters -= kept.length;
      if (key.length > KEY_CHARACTERS || sensitive.test(key)) {
        result[kept] = '[redacted]';
        continue;
      }
      // Never a getter or toJSON: only plain values are read.
      const descriptor = Object.getOwnPropertyDescriptor(value, key);
      result[kept] =
        descriptor && 'value' in descriptor
          ? normalize(descriptor.value, budget, depth + 1, seen)
          : '[accessor]';
    }
    return result;
  }

  // A cut can split a surrogate pair, and a lone surrogate makes the
  // command's JSON unreadable for the shell.
  function wellFormed(text) {
    return typeof text.toWellFormed === 'function'
      ? text.toWellFormed()
      : text.replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, '\ufffd');
  }

  function message(args) {
    try {
      const budget = { characters: MESSAGE_CHARACTERS, entries: MESSAGE_ENTRIES };
      const pieces = [];
      const count = Math.min(args.length, ARGUMENTS_LOOKED_AT);
      for (let i = 0; i < count; i += 1) {
        const normalized = normalize(args[i], budget);
        pieces.push(typeof normalized === 'string' ? normalized : JSON.stringify(normalized));
      }
      return wellFormed(pieces.join(' ').slice(0, MESSAGE_CHARACTERS));
    } catch {
      return '[unserializable diagnostic]';
    }
  }

  function unavailable() {
    if (warned) {
      return;
    }
    warned = true;
    originalWarn('Corvane local diagnostics are unavailable. Check ~/.corvane/logs permissions.');
  }

  function send(event, text, persisted = false) {
    inFlight += 1;
    sent += 1;
    const record = {
      event,
      message: text,
      pageId,
      navigationType,
      online: navigator.onLine,
      visibilityState: document.visibilityState,
      persisted: Boolean(persisted),
    };
    const failed = () => {
      inFlight -= 1;
      unavailable();
    };
    try {
      Promise.resolve(invoke('record_diagnostic', { record })).then(() => {
        inFlight -= 1;
      }, failed);
    } catch {
      failed();
    }
  }

  function report(event, args = [], persisted = false) {
    const now = Date.now();
    // A clock set back would otherwise hold the window shut until it catches up.
    if (now - intervalStarted >= RATE_WINDOW_MS || now < intervalStarted) {
      intervalStarted = now;
      sent = 0;
    }
    if (inFlight >= IN_FLIGHT_LIMIT || sent >= RECORDS_PER_WINDOW) {
      dropped += 1;
      return;
    }
    if (dropped > 0 && inFlight < DROPPED_REPORT_IN_FLIGHT) {
      const count = dropped;
      dropped = 0;
      send('log_records_dropped', String(count));
    }
    send(event, message(args), persisted);
  }

  function guarded(hook) {
    return function (...args) {
      try {
        hook.apply(this, args);
      } catch {
        // Diagnostics never become a page error.
      }
    };
  }

  function wrapConsole(method, event) {
    const original = console[method];
    console[method] = function (...args) {
      try {
        report(event, args);
      } catch {
        // The page's console call goes on regardless.
      }
      return Reflect.apply(original, this, args);
    };
  }

  // Origin and path only: user name, password, query and fragment may hold secrets.
  // The shell's command endpoint is not http, so the protocol check leaves it out.
  function reportableUrl(input) {
    const raw = typeof input === 'string' || input instanceof URL ? input : input && input.url;
    if (raw === undefined || raw === null) {
      return null;
    }
    const url = new URL(raw, location.href);
    if (url.protocol !== 'https:' && url.protocol !== 'http:') {
      return null;
    }
    return url.origin + url.pathname;
  }

  wrapConsole('error', 'console_error');
  wrapConsole('warn', 'console_warn');

  if (typeof window.fetch === 'function') {
    const originalFetch = window.fetch;
    window.fetch = function (...args) {
      return Reflect.apply(originalFetch, this, args).then(
        (response) => {
          try {
            if (response.status >= 400) {
              const url = reportableUrl(args[0]);
              if (url !== null) {
                report('http_failure', [response.status, url]);
              }
            }
          } catch {
            // The response reaches the page unchanged.
          }
          return response;
        },
        (reason) => {
          try {
            if (!(reason && reason.name === 'AbortError')) {
              const url = reportableUrl(args[0]);
              if (url !== null) {
                report('network_failure', [url, reason]);
              }
            }
          } catch {
            // The rejection reaches the page unchanged.
          }
          throw reason;
        },
      );
    };
  }

  window.addEventListener(
    'error',
    guarded((event) => {
      if (event.message || (event.error !== undefined && event.error !== null)) {
        report('uncaught_error', [event.error ?? event.message]);
      } else if (event.target && event.target.tagName) {
        report('resource_load_failed', [
          event.target.tagName,
          event.target.src || event.target.href || '',
        ]);
      }
    }),
    true,
  );
  window.addEventListener(
    'unhandledrejection',
    guarded((event) => report('unhandled_rejection', [event.reason])),
  );
  window.addEventListener(
    'pagehide',
    guarded((event) => report('page_hidden', [], event.persisted)),
  );
  window.addEventListener(
    'pageshow',
    guarded((event) => report('page_shown', [], event.persisted)),
  );
  window.addEventListener('online', guarded(() => report('network_online')));
  window.addEventListener('offline', guarded(() => report('network_offline')));
  window.addEventListener('visibilitychange', guarded(() => report('visibility_changed')));

  report('page_started');
}
)(