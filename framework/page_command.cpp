#include "framework/page_command.h"

#include <memory>
#include <optional>
#include <string>

#include "framework/access/caller_origin.h"
#include "framework/bridge_script.h"
#include "framework/command_args.h"
#include "framework/command_key.h"
#include "framework/devtools.h"
#include "framework/invoke.h"
#include "framework/loop_state.h"
#include "framework/script_reply.h"

namespace sash::detail {
namespace {

// What the relay posts: {command, args, origin, token}, args being the JSON
// text of the arguments or null when it was over the size limit, token the
// bridge token of the frame's top page when the relay has it. The argument
// text is copied only for a call that passed the access check.
struct CommandMessage {
  std::string command;
  std::string origin;
  std::optional<std::string> token;
  JSCValue* value;
};

std::optional<std::string> string_property(JSCValue* object, const char* name) {
  auto value = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) {
    return std::nullopt;
  }
  GCharPtr text(jsc_value_to_string(value.get()));
  return std::string(text.get());
}

std::optional<CommandMessage> read_message(JSCValue* value) {
  if (!jsc_value_is_object(value)) {
    return std::nullopt;
  }
  std::optional<std::string> command = string_property(value, "command");
  std::optional<std::string> origin = string_property(value, "origin");
  if (!command || !origin) {
    return std::nullopt;
  }
  return CommandMessage{std::move(*command), std::move(*origin), string_property(value, "token"),
                        value};
}

// Opener links form no cycle; the bound only keeps a broken one from hanging.
constexpr int kMaxOpenerHops = 64;

bool opened_from(const WindowState& window, const WindowState& owner) {
  const WindowState* link = &window;
  for (int hops = 0; link != nullptr && link->claimed_by_opener && hops < kMaxOpenerHops; ++hops) {
    std::shared_ptr<WindowState> opener = link->opener.lock();
    if (opener.get() == &owner) {
      return true;
    }
    link = opener.get();
  }
  return false;
}

// The engine gives a view that it took for a page's window.open the
// configuration of the opener's view, its user content manager included: the
// commands of such popups reach the handler of the window that opened them
// (or of that window's opener). A call is the window's whose bridge token it
// carries, if that window is served by this handler. Without a token (a call
// made before the token reached the page, or from a frame of another origin)
// it can only be the owner's, and only while the owner has no popup that
// could have made it.
std::shared_ptr<WindowState> calling_window(WindowState& owner,
                                            const std::optional<std::string>& token) {
  std::lock_guard lock(owner.app->windows_mutex);
  bool popup_alive = false;
  for (const auto& [label, window] : owner.app->windows) {
    if (window->destroyed) {
      continue;
    }
    const bool served = window.get() == &owner || opened_from(*window, owner);
    if (token && served && window->bridge_token == *token) {
      return window;
    }
    popup_alive = popup_alive || (served && window.get() != &owner);
  }
  if (token || popup_alive) {
    return nullptr;
  }
  return owner.self.lock();
}

void start_dragging(WindowState& window, ScriptReply& reply) {
  if (!window.last_press) {
    reply.reject("no pointer press to drag the window from");
    return;
  }
  const GdkEventButton& press = *window.last_press;
  gtk_window_begin_move_drag(window.window, static_cast<gint>(press.button),
                             static_cast<gint>(press.x_root), static_cast<gint>(press.y_root),
                             press.time);
  reply.resolve(nullptr);
}

void toggle_devtools(WindowState& window, ScriptReply& reply) {
  Result<void> done = set_devtools_open(window, !devtools_open(window));
  if (!done) {
    reply.reject(done.error().message);
    return;
  }
  reply.resolve(nullptr);
}

bool route(AppState& app, const CommandTarget& target, Invoke& invoke) {
  if (!target.plugin) {
    return app.config.invoke_handler && app.config.invoke_handler(invoke);
  }
  for (const std::shared_ptr<Plugin>& plugin : app.config.plugins) {
    if (plugin->name() == *target.plugin) {
      return plugin->handle(invoke);
    }
  }
  return false;
}

std::string not_found(const std::string& key) {
  return "command " + key + " not found";
}

void handle_command(WindowState& window, const CommandMessage& message,
                    const std::shared_ptr<ScriptReply>& reply) {
  AppState& app = *window.app;
  const std::string& key = message.command;
  Result<CommandTarget> target = parse_command_key(key);
  if (!target) {
    reply->reject(target.error().message);
    return;
  }
  if (!app.context.authority->knows(key)) {
    reply->reject(not_found(key));
    return;
  }
  auto caller = url::parse(message.origin);
  if (message.origin == "null" || !caller) {
    reply->reject("command " + key + " not allowed: the calling page has no origin");
    return;
  }
  const CallerOrigin kind =
      classify_caller(*caller, app.context.configuration.frontend_url, app.custom_schemes);
  Result<void> allowed = app.context.authority->check(
      CommandCall{key, window.label, window.label, caller->href(), kind});
  if (!allowed) {
    reply->reject(allowed.error().message);
    return;
  }
  if (key == kToggleDevtoolsCommand) {
    toggle_devtools(window, *reply);
    return;
  }
  if (key == kStartDraggingCommand) {
    start_dragging(window, *reply);
    return;
  }
  Invoke invoke{key,     target->command,      string_property(message.value, "args"),
                {},      window.handle(),      window.label,
                *caller, InvokeResolver(reply)};
  if (!route(app, *target, invoke)) {
    reply->reject(not_found(key));
  }
}

gboolean command_received(WebKitUserContentManager*, JSCValue* value,
                          WebKitScriptMessageReply* raw_reply, gpointer data) {
  guarded([value, raw_reply, data] {
    auto reply = std::make_shared<ScriptReply>(raw_reply, jsc_value_get_context(value));
    std::shared_ptr<WindowState> owner = static_cast<std::weak_ptr<WindowState>*>(data)->lock();
    std::optional<CommandMessage> message = read_message(value);
    if (!message) {
      reply->reject("invalid page-command message");
      return;
    }
    std::shared_ptr<WindowState> window =
        owner && !owner->destroyed ? calling_window(*owner, message->token) : nullptr;
    if (!window || window->destroyed) {
      reply->reject("the calling web view is not the web view of a window");
      return;
    }
    handle_command(*window, *message, reply);
  });
  return TRUE;  // answered through the reply, now or later
}

void free_window_ref(gpointer data, GClosure*) {
  delete static_cast<std::weak_ptr<WindowState>*>(data);
}

}  // namespace

void give_bridge_token(WindowState& window) {
  if (window.destroyed) {
    return;
  }
  const std::string script = "self.__sashToken = '" + window.bridge_token + "';";
  webkit_web_view_evaluate_javascript(window.webview, script.c_str(),
                                      static_cast<gssize>(script.size()), kBridgeWorld, nullptr,
                                      nullptr, nullptr, nullptr);
}

void serve_page_commands(WindowState& window) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(window.webview);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeWorld,
                                                                         kBridgeWorld);
  g_signal_connect_data(manager, "script-message-with-reply-received::sash",
                        G_CALLBACK(command_received), new std::weak_ptr<WindowState>(window.self),
                        free_window_ref, GConnectFlags{});
}

}  // namespace sash::detail
