/*
 * Answers a page's command request. The request passes through fixed stages: CORS headers, method,
 * command key, calling window, calling origin, access check, and then a built-in action or the
 * handler found by route(). A stage that refuses answers with its own status and returns, so later
 * stages can rely on what earlier ones established. The shared SchemeRequestState carries the
 * answer through all of them.
 */
#include "framework/ipc_endpoint.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "framework/access/caller_origin.h"
#include "framework/command_key.h"
#include "framework/devtools.h"
#include "framework/invoke.h"
#include "framework/scheme_request.h"
#include "framework/window_state.h"

namespace sash::detail {
namespace {

// The command key from "ipc://localhost/<percent-encoded key>".
Result<std::string> command_key_of(std::string_view uri) {
  auto parsed = url::parse(uri);
  if (!parsed || parsed->host() != "localhost" || parsed->path().size() < 2) {
    return fail("invalid page-command address");
  }
  return url::percent_decode(parsed->path().substr(1));
}

void start_dragging(WindowState& window, SchemeRequestState& state) {
  // GTK needs the button, root position and time of a real press to begin a move, so without a
  // recorded one the request gets a 400.
  if (!window.last_press) {
    answer_json(state, 400, "no pointer press to drag the window from");
    return;
  }
  const GdkEventButton& press = *window.last_press;
  gtk_window_begin_move_drag(window.window, static_cast<gint>(press.button),
                             static_cast<gint>(press.x_root), static_cast<gint>(press.y_root),
                             press.time);
  answer_json(state, 200, nullptr);
}

void toggle_devtools(WindowState& window, SchemeRequestState& state) {
  // The new state is the opposite of the current one; a destroyed window or disabled tools come
  // back as an error and become a 400.
  Result<void> done = set_devtools_open(window, !devtools_open(window));
  if (!done) {
    answer_json(state, 400, done.error().message);
    return;
  }
  answer_json(state, 200, nullptr);
}

// Returns false when no target took the command: no app handler is set, no plugin has the name, or
// the handler itself declined.
bool route(AppState& app, const CommandTarget& target, Invoke& invoke) {
  if (!target.plugin) {
    return app.config.invoke_handler && app.config.invoke_handler(invoke);
  }
  // The first plugin with the name decides, even when it declines; later plugins of the same name
  // are not asked.
  for (const std::shared_ptr<Plugin>& plugin : app.config.plugins) {
    if (plugin->name() == *target.plugin) {
      return plugin->handle(invoke);
    }
  }
  return false;
}

}  // namespace

void handle_ipc_request(AppState& app, WebKitURISchemeRequest* raw) {
  // Shared because the resolver given to the handler keeps it too, and may answer after this
  // function has returned.
  auto state = std::make_shared<SchemeRequestState>(raw);
  UriSchemeRequest request = read_request(raw);
  const std::string origin_text(request.header("Origin").value_or(""));
  // Set before the first possible answer, so that refusals carry the headers too and the page can
  // read why its call failed.
  if (!origin_text.empty()) {
    state->extra_headers = {{"Access-Control-Allow-Origin", origin_text}, {"Vary", "Origin"}};
  }
  // The browser's preflight carries no command call, so it is answered before the key and the
  // caller are looked at.
  if (request.method == "OPTIONS") {
    state->answer(UriSchemeResponse{204,
                                    {{"Access-Control-Allow-Methods", "POST"},
                                     {"Access-Control-Allow-Headers", "Content-Type"}},
                                    ""});
    return;
  }
  if (request.method != "POST") {
    answer_json(*state, 405, "page commands are POST requests");
    return;
  }
  Result<std::string> key = command_key_of(request.uri);
  if (!key) {
    answer_json(*state, 400, key.error().message);
    return;
  }
  Result<CommandTarget> target = parse_command_key(*key);
  if (!target) {
    answer_json(*state, 400, target.error().message);
    return;
  }
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(raw);
  std::shared_ptr<WindowState> window = view != nullptr ? window_of(view) : nullptr;
  if (!window || window->destroyed) {
    answer_json(*state, 400, "the calling web view is not the web view of a window");
    return;
  }
  // The Origin header names the calling frame; without one there is nothing
  // to check the call against.
  auto caller = url::parse(origin_text);
  // "null" is how browsers write an opaque origin, for example that of a sandboxed frame; it
  // identifies no caller.
  if (origin_text.empty() || origin_text == "null" || !caller) {
    answer_json(*state, 403, "command " + *key + " not allowed: the calling page has no origin");
    return;
  }
  const CallerOrigin kind =
      classify_caller(*caller, app.context.configuration.frontend_url, app.custom_schemes);
  // Handled before the authority is asked, so the origin kind alone decides here.
  if (*key == kStartDraggingCommand) {
    // Moving the window is for the application's own pages only, grant or not.
    if (kind != CallerOrigin::Local) {
      answer_json(*state, 403,
                  "command " + *key +
                      " not allowed: only the application's own pages may move "
                      "the window");
      return;
    }
    start_dragging(*window, *state);
    return;
  }
  Result<void> allowed = app.context.authority->check(
      CommandCall{*key, window->label, window->label, caller->href(), kind});
  if (!allowed) {
    answer_json(*state, 403, allowed.error().message);
    return;
  }
  // Placed after the access check, so unlike dragging this command needs the authority's consent.
  if (*key == kToggleDevtoolsCommand) {
    toggle_devtools(*window, *state);
    return;
  }
  nlohmann::json args = nlohmann::json::object();
  if (!request.body.empty()) {
    // With exceptions switched off, malformed text comes back as a discarded value, which is
    // tested next.
    args = nlohmann::json::parse(request.body, nullptr, false);
    if (args.is_discarded()) {
      answer_json(*state, 400, "invalid JSON arguments for command " + *key);
      return;
    }
  }
  Invoke invoke{*key,          target->command, std::move(args),      window->handle(),
                window->label, *caller,         InvokeResolver(state)};
  if (!route(app, *target, invoke)) {
    answer_json(*state, 404, "command " + *key + " not found");
  }
}

}  // namespace sash::detail
