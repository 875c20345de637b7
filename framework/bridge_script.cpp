#include "framework/bridge_script.h"

namespace sash::detail {

// Everything the page could replace later is taken before any page script
// runs. A page may fake requests or answers on its own window, but a request
// always carries the frame's real origin and an answer only reaches the frame
// that asked.
std::string_view bridge_script() noexcept {
  return R"js((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__sash')) {
    return;
  }
  const listen = EventTarget.prototype.addEventListener.bind(window);
  const dispatch = EventTarget.prototype.dispatchEvent.bind(window);
  const RequestEvent = CustomEvent;
  const detailOf = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get;
  const apply = Reflect.apply;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const text = String;
  const SashPromise = Promise;
  const pending = Object.create(null);
  // Requests made before the relay was there, which the engine may start
  // after this script.
  const waiting = Object.create(null);
  let waited = 0;
  let last = 0;
  function answered(event) {
    const detail = apply(detailOf, event, []);
    if (typeof detail !== 'string') {
      return;
    }
    let answer;
    try {
      answer = parse(detail);
    } catch (error) {
      return;
    }
    if (answer === null || typeof answer !== 'object') {
      return;
    }
    const settle = pending[answer.id];
    if (settle === undefined) {
      return;
    }
    delete pending[answer.id];
    settle(answer.reply);
  }
  function relayed() {
    const count = waited;
    waited = 0;
    for (let index = 0; index < count; index++) {
      const request = waiting[index];
      delete waiting[index];
      send(request);
    }
  }
  // document.open() drops every listener; adding the same one again is a no-op.
  function send(request) {
    listen('__sash_res', answered);
    listen('__sash_relay', relayed);
    // The relay cancels the requests it takes.
    if (dispatch(new RequestEvent('__sash_req', { detail: request, cancelable: true }))) {
      waiting[waited++] = request;
    }
  }
  function invoke(command, args) {
    return new SashPromise(function (resolve, reject) {
      const id = text(++last);
      const request = stringify({
        id: id,
        command: text(command),
        args: stringify(args === undefined ? {} : args),
      });
      pending[id] = function (reply) {
        if (reply !== null && typeof reply === 'object' && reply.ok === true) {
          resolve(reply.value);
        } else {
          reject(reply !== null && typeof reply === 'object' ? reply.error : reply);
        }
      };
      send(request);
    });
  }
  Object.defineProperty(window, '__sash', {
    value: Object.freeze({ invoke: invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
)js";
}

// Runs before any script of the page, so its listeners come first on the
// window; it may run after the page-world script, which keeps its requests
// until the relay announces itself. Each call carries the bridge token that
// the framework puts into the top page's isolated world (page_command.cpp):
// it tells the shell which web view is calling. A frame reads it from its top
// page, which only a frame of the same origin can.
// Texts longer than the shell's argument limit in UTF-16 units are longer in
// UTF-8 bytes too; they are not copied to the shell: such arguments go as
// null, such a command name as an empty one.
std::string_view bridge_relay_script() noexcept {
  return R"js((function () {
  'use strict';
  const handler = webkit.messageHandlers.sash;
  const maxArgs = 1048576;
  function token() {
    try {
      const value = top.__sashToken;
      return typeof value === 'string' ? value : null;
    } catch (error) {
      return null;
    }
  }
  function send(command, args) {
    const message = {
      command: command.length <= maxArgs ? command : '',
      args: typeof args === 'string' && args.length <= maxArgs ? args : null,
      origin: self.origin,
      token: token(),
    };
    return handler.postMessage(message).then(function (reply) {
      return typeof reply === 'string' ? reply : JSON.stringify({ ok: false, error: 'no answer' });
    }, function (error) {
      return JSON.stringify({ ok: false, error: String(error && error.message || error) });
    });
  }
  if (self.__sashRelay === undefined) {
    self.__sashRelay = function (event) {
      const detail = event.detail;
      if (typeof detail !== 'string') {
        return;
      }
      let request;
      try {
        request = JSON.parse(detail);
      } catch (error) {
        return;
      }
      if (request === null || typeof request !== 'object' || typeof request.id !== 'string' ||
          typeof request.command !== 'string') {
        return;
      }
      event.preventDefault();
      send(request.command, request.args).then(function (reply) {
        const answer = '{"id":' + JSON.stringify(request.id) + ',"reply":' + reply + '}';
        dispatchEvent(new CustomEvent('__sash_res', { detail: answer }));
      });
    };
    self.__sashKeys = function (event) {
      if (event.ctrlKey && event.shiftKey && !event.altKey && !event.metaKey &&
          (event.key === 'I' || event.key === 'i')) {
        event.preventDefault();
        send('plugin:webview|internal_toggle_devtools', '{}');
      }
    };
    self.__sashDrag = function (event) {
      if (event.button !== 0 || event.detail > 1) {
        return;
      }
      const target = event.target;
      if (!(target instanceof Element) || !target.closest('[data-sash-drag-region]')) {
        return;
      }
      event.preventDefault();
      send('plugin:window|start_dragging', '{}');
    };
  }
  // Again after document.open(), which drops listeners and runs this script
  // anew; adding the same listener twice is a no-op.
  addEventListener('__sash_req', self.__sashRelay, true);
  addEventListener('keydown', self.__sashKeys, true);
  addEventListener('mousedown', self.__sashDrag, true);
  dispatchEvent(new CustomEvent('__sash_relay'));
})();
)js";
}

}  // namespace sash::detail
