/*
 * Holds the JavaScript that gives a page its window.Notification. As the script runs it asks the
 * bridge for is_permission_granted and keeps the answer in one variable, which the permission
 * getter reads and requestPermission updates. Constructing a Notification sends the title and body
 * at once through the notify command, then fires show or error when that promise settles; icon,
 * tag and data stay in the page's object. For each event the on-handler runs before the listeners
 * added with addEventListener.
 */
#include "framework/plugins/notification/notification_script.h"

namespace sash::plugins {

namespace {

// Notification.permission must answer synchronously, so the script asks once
// at document start and keeps the answer: "granted" where the shell's access
// rules let this page notify, "denied" where they refuse it, "default" until
// the answer arrives.
constexpr std::string_view kScript = R"js((() => {
  const command = (name, args) => {
    const bridge = window.__sash;
    if (!bridge || typeof bridge.invoke !== 'function') {
      return Promise.reject(new Error('the notification bridge is not available'));
    }
    return bridge.invoke('plugin:notification|' + name, args === undefined ? {} : args);
  };
  let permission = 'default';
  const settle = (granted) => {
    permission = granted ? 'granted' : 'denied';
    return permission;
  };
  const asked = command('is_permission_granted').then(
    (granted) => settle(granted === true), () => settle(false));

  const text = (value) => (value === undefined || value === null ? '' : String(value));

  class Notification extends EventTarget {
    #title;
    #body;
    #icon;
    #tag;
    #data;
    constructor(title, options) {
      if (arguments.length === 0) {
        throw new TypeError("Failed to construct 'Notification': 1 argument required, but only 0 present.");
      }
      super();
      const given = options === undefined || options === null ? {} : options;
      this.#title = String(title);
      this.#body = text(given.body);
      this.#icon = text(given.icon);
      this.#tag = text(given.tag);
      this.#data = given.data === undefined ? null : given.data;
      this.onshow = null;
      this.onerror = null;
      this.onclick = null;
      this.onclose = null;
      command('notify', { options: { title: this.#title, body: this.#body } })
        .then(() => this.#fire('show'), (error) => this.#fire('error', error));
    }
    get title() { return this.#title; }
    get body() { return this.#body; }
    get icon() { return this.#icon; }
    get tag() { return this.#tag; }
    get data() { return this.#data; }
    close() {}
    #fire(type, error) {
      const event = new Event(type);
      if (error !== undefined) {
        Object.defineProperty(event, 'error', { value: error });
      }
      const handler = this['on' + type];
      if (typeof handler === 'function') {
        handler.call(this, event);
      }
      this.dispatchEvent(event);
    }
    static get permission() { return permission; }
    static requestPermission(callback) {
      const answer = asked.then(() => command('request_permission')).then(
        (state) => settle(state === 'granted'), () => settle(false));
      if (typeof callback === 'function') {
        answer.then(callback);
      }
      return answer;
    }
  }
  Object.defineProperty(window, 'Notification', {
    value: Notification, writable: true, configurable: true, enumerable: false,
  });
})();
)js";

}  // namespace

// The view refers to a string literal, so it stays valid for the whole run of the program. The
// script sends its first command while it runs, so window.__sash must exist by then: without it
// the command rejects and the permission settles to "denied". requestPermission waits for that
// first answer before sending its own command, which keeps a late first answer from overwriting
// the newer one.
std::string_view notification_script() {
  return kScript;
}

}  // namespace sash::plugins
