#include "framework/bridge_script.h"

namespace sash::detail {

// `fetch` is taken before any page script runs, so a page cannot reroute its
// commands by replacing window.fetch later.
std::string_view bridge_script() noexcept {
  return R"js((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__sash')) {
    return;
  }
  const send = window.fetch.bind(window);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  function invoke(command, args) {
    return send('ipc://localhost/' + encodeURIComponent(String(command)), {
      method: 'POST',
      body: stringify(args === undefined ? {} : args),
      cache: 'no-store',
    }).then(function (response) {
      return response.text().then(function (text) {
        const value = text === '' ? null : parse(text);
        if (response.ok) {
          return value;
        }
        throw value;
      });
    });
  }
  Object.defineProperty(window, '__sash', {
    value: Object.freeze({ invoke: invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
  window.addEventListener('keydown', function (event) {
    if (event.ctrlKey && event.shiftKey && !event.altKey && !event.metaKey &&
        (event.key === 'I' || event.key === 'i')) {
      event.preventDefault();
      invoke('plugin:webview|internal_toggle_devtools', {}).catch(function () {});
    }
  }, true);
  window.addEventListener('mousedown', function (event) {
    if (event.button !== 0 || event.detail > 1) {
      return;
    }
    const target = event.target;
    if (!(target instanceof Element) || !target.closest('[data-sash-drag-region]')) {
      return;
    }
    event.preventDefault();
    invoke('plugin:window|start_dragging', {}).catch(function () {});
  }, true);
})();
)js";
}

}  // namespace sash::detail
