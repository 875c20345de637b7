#include "framework/bridge_script.h"

namespace sash::detail {

// Everything the page could replace later is taken before any page script
// runs. A page may fake requests or answers on its own window, but a request
// always carries the frame's real origin and an answer only reaches the frame
// that asked. document.open() drops the listeners and runs this script anew
// on the same window: it then only listens again, and the relay hands over
// the answers that came meanwhile.
std::string_view bridge_script() noexcept {
  return R"js((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__sash')) {
    window.__sashListen();
    return;
  }
  const listen = EventTarget.prototype.addEventListener.bind(window);
  const dispatch = EventTarget.prototype.dispatchEvent.bind(window);
  const RequestEvent = CustomEvent;
  const detailOf = Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get;
  const take = Event.prototype.preventDefault;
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
    apply(take, event, []);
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
  // Adding the same listener again is a no-op.
  function listenAgain() {
    listen('__sash_res', answered);
    listen('__sash_relay', relayed);
    dispatch(new RequestEvent('__sash_listening'));
  }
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
      // A function or a symbol has no JSON text; a cycle or a BigInt throws.
      let argsText;
      try {
        argsText = stringify(args === undefined ? {} : args);
      } catch (error) {
        argsText = undefined;
      }
      if (typeof argsText !== 'string') {
        reject('the arguments are not JSON');
        return;
      }
      const id = text(++last);
      const request = stringify({
        id: id,
        command: text(command),
        args: argsText,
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
  Object.defineProperty(window, '__sashListen', {
    value: listenAgain,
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
// The page's texts are measured in UTF-8 bytes, as the shell counts them,
// before anything is copied to the shell: arguments over the shell's limit go
// as null (the shell answers that they are too large), a command name over
// its limit is refused here, and so is a call while too many of the frame's
// calls wait for their answers.
std::string_view bridge_relay_script() noexcept {
  return R"js((function () {
  'use strict';
  const handler = webkit.messageHandlers.sash;
  const maxArgs = 1048576;
  const maxCommand = 256;
  const maxPending = 64;
  // Kept on the window, which document.open() keeps while it runs this anew.
  if (self.__sashCalls === undefined) {
    self.__sashCalls = { pending: 0 };
  }
  const calls = self.__sashCalls;
  // Stops counting once past the limit; a lone surrogate counts as the three
  // bytes of the replacement character.
  function utf8Length(text, limit) {
    if (text.length > limit) {
      return text.length;
    }
    if (text.length * 3 <= limit) {
      return text.length;
    }
    let bytes = 0;
    for (let index = 0; index < text.length && bytes <= limit; index++) {
      const unit = text.charCodeAt(index);
      if (unit < 0x80) {
        bytes += 1;
      } else if (unit < 0x800) {
        bytes += 2;
      } else if (unit >= 0xd800 && unit < 0xdc00 && index + 1 < text.length &&
                 (text.charCodeAt(index + 1) & 0xfc00) === 0xdc00) {
        bytes += 4;
        index++;
      } else {
        bytes += 3;
      }
    }
    return bytes;
  }
  function refused(error) {
    return Promise.resolve(JSON.stringify({ ok: false, error: error }));
  }
  function token() {
    try {
      const value = top.__sashToken;
      return typeof value === 'string' ? value : null;
    } catch (error) {
      return null;
    }
  }
  function send(command, args) {
    if (utf8Length(command, maxCommand) > maxCommand) {
      return refused('the command name is longer than ' + maxCommand + ' bytes');
    }
    if (calls.pending >= maxPending) {
      return refused('more than ' + maxPending + ' calls of this frame are waiting for an answer');
    }
    const message = {
      command: command,
      args: typeof args === 'string' && utf8Length(args, maxArgs) <= maxArgs ? args : null,
      origin: self.origin,
      token: token(),
    };
    calls.pending++;
    return handler.postMessage(message).then(function (reply) {
      calls.pending--;
      return typeof reply === 'string' ? reply : JSON.stringify({ ok: false, error: 'no answer' });
    }, function (error) {
      calls.pending--;
      return JSON.stringify({ ok: false, error: String(error && error.message || error) });
    });
  }
  // Answers that no listener of the page's side took, as after
  // document.open(); handed over when it listens again.
  if (self.__sashUntaken === undefined) {
    self.__sashUntaken = [];
  }
  const untaken = self.__sashUntaken;
  function answer(detail) {
    return !dispatchEvent(new CustomEvent('__sash_res', { detail: detail, cancelable: true }));
  }
  if (self.__sashRelay === undefined) {
    self.__sashHandOver = function () {
      const answers = untaken.splice(0, untaken.length);
      for (const detail of answers) {
        if (!answer(detail)) {
          untaken.push(detail);
        }
      }
    };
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
        const detail = '{"id":' + JSON.stringify(request.id) + ',"reply":' + reply + '}';
        if (!answer(detail)) {
          untaken.push(detail);
        }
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
  addEventListener('__sash_listening', self.__sashHandOver, true);
  dispatchEvent(new CustomEvent('__sash_relay'));
  self.__sashHandOver();
})();
)js";
}

}  // namespace sash::detail
