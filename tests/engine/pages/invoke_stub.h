#pragma once

// A stub of the framework's page-side invoke function, for the diagnostics
// script's tests.

#include <string_view>

namespace corvane::pages_test {

// Injected before the diagnostics script in every frame. The page's query
// picks how invoke answers: resolve (default), reject, throw, hold (settled by
// the test through window.__release) or none (no invoke at all).
constexpr std::string_view kInvokeStub = R"js(
(() => {
  const mode = new URLSearchParams(location.search).get('invoke') || 'resolve';
  const top = window.top;
  if (window === top) {
    window.__calls = [];
    window.__held = [];
    window.__invokeMode = mode;
    window.__release = (count) => window.__held.splice(0, count).forEach((settle) => settle());
  }
  window.__warnings = [];
  const nativeWarn = console.warn;
  console.warn = function (...args) {
    window.__warnings.push(args.map(String).join(' '));
    return nativeWarn.apply(this, args);
  };
  if (mode !== 'none') {
    window.__sash = {
      invoke(command, args) {
        top.__calls.push({ command, args: JSON.parse(JSON.stringify(args)), top: window === top });
        switch (top.__invokeMode) {
          case 'reject': return Promise.reject(new Error('refused'));
          case 'throw': throw new Error('refused');
          case 'hold': return new Promise((resolve) => top.__held.push(resolve));
          default: return Promise.resolve(null);
        }
      },
    };
  }
  window.__before = { error: console.error, warn: console.warn, fetch: window.fetch };
})();
)js";

}  // namespace corvane::pages_test
