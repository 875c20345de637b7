#include <atomic>
#include <string>

#include "framework/bridge_script.h"
#include "framework/loop_state.h"
#include "framework/main_thread.h"
#include "framework/page_command.h"
#include "framework/window_signals.h"
#include "platform/log/log.h"

namespace sash::detail {
namespace {

WindowState& state_of(gpointer data) {
  return *static_cast<WindowState*>(data);
}

std::optional<url::Url> parsed_uri(const char* uri) {
  if (uri == nullptr) {
    return std::nullopt;
  }
  auto parsed = url::parse(uri);
  if (!parsed) {
    return std::nullopt;
  }
  return std::move(*parsed);
}

const char* request_uri(WebKitNavigationAction* action) {
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

// The asking document's address, which an http(s) request carries unless
// that document withholds it; nullopt when there is none.
std::optional<url::Url> referrer_of(WebKitNavigationAction* action) {
  SoupMessageHeaders* headers =
      webkit_uri_request_get_http_headers(webkit_navigation_action_get_request(action));
  const char* referrer =
      headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  if (referrer == nullptr || *referrer == '\0') {
    return std::nullopt;
  }
  return parsed_uri(referrer);
}

// A window opened without a gesture leaves about: only for a request from
// one of its opener's accepted pages; another page's request closes it.
bool follows_navigation(WindowState& window, WebKitNavigationAction* action,
                        const std::optional<url::Url>& target) {
  if (!window.navigations_need_referrer || (target && target->scheme() == "about")) {
    return true;
  }
  std::optional<url::Url> from = referrer_of(action);
  if (from && window.navigations_need_referrer(*from)) {
    return true;
  }
  platform::log::warn("sash",
                      "navigation_refused: a window opened without a gesture was sent "
                      "away by a page that may not open windows without one");
  detail::enqueue([weak = window.self] {
    std::shared_ptr<WindowState> refused = weak.lock();
    if (refused && !refused->destroyed) {
      gtk_widget_destroy(GTK_WIDGET(refused->window));
    }
  });
  return false;
}

gboolean webview_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                               WebKitPolicyDecisionType type, gpointer data) {
  WindowState& window = state_of(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = request_uri(action);
  bool allow = false;
  // A panicking handler allows nothing.
  guarded([&] {
    std::optional<url::Url> target = parsed_uri(uri);
    allow =
        follows_navigation(window, action, target) &&
        (window.navigation_handler == nullptr || (target && window.navigation_handler(*target)));
  });
  if (allow) {
    window.allowed_navigation = uri != nullptr ? uri : "";
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

std::atomic<unsigned> opened_windows{1};

// A window of the framework's defaults for a request the handler allowed.
std::shared_ptr<WindowState> default_child_window(WindowState& opener, const url::Url& target) {
  WindowConfig config{opener.app->handle(),
                      opener.label + "-opened-" + std::to_string(opened_windows.fetch_add(1)),
                      WebviewUrl::external(target)};
  config.related_view = opener.handle().webview();
  Result<Window> built = build_window(config);
  if (!built) {
    platform::log::error("sash", "new_window_failed: " + built.error().message);
    return nullptr;
  }
  return built->state();
}

// The engine names no requesting frame, and its gesture flag is false for
// every frame's script alike; what is left is the referrer. A request with
// none (withheld, mailto:, https to http) is refused, except about:blank,
// which never carries one: that window stays on about: until a request from
// an accepted page moves it (follows_navigation).
bool may_open_without_gesture(const WindowState& window, WebKitNavigationAction* action,
                              const url::Url& target) {
  std::optional<url::Url> page = parsed_uri(window.committed_uri.c_str());
  if (!page || !window.windows_without_gesture || !window.windows_without_gesture(*page)) {
    return false;
  }
  std::optional<url::Url> from = referrer_of(action);
  if (!from) {
    return target.href() == "about:blank";
  }
  return from->origin() == page->origin() && window.windows_without_gesture(*from);
}

GtkWidget* webview_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  GtkWidget* result = nullptr;
  guarded([&] {
    WindowState& window = state_of(data);
    // window.open() and window.open('') ask for about:blank.
    const char* uri = request_uri(action);
    std::optional<url::Url> target =
        parsed_uri(uri == nullptr || *uri == '\0' ? "about:blank" : uri);
    if (!target) {
      return;
    }
    const bool gesture = webkit_navigation_action_is_user_gesture(action);
    if (!gesture && !may_open_without_gesture(window, action, *target)) {
      return;
    }
    NewWindowFeatures features{std::nullopt, std::nullopt,
                               WebviewRef(std::make_shared<WebviewHandle>(window.self))};
    NewWindowResponse response = window.new_window_handler
                                     ? window.new_window_handler(*target, features)
                                     : NewWindowResponse::allow();
    std::shared_ptr<WindowState> child;
    switch (response.kind()) {
      case NewWindowResponse::Kind::Deny:
        return;
      case NewWindowResponse::Kind::Create:
        child = response.window();
        break;
      case NewWindowResponse::Kind::Allow:
        child = default_child_window(window, *target);
        break;
    }
    if (!child || child->destroyed || child->claimed_by_opener ||
        child->opener.lock().get() != &window) {
      // The engine can only hand its page to a view that shares the opener's
      // process; anything else is refused.
      platform::log::error("sash", "new_window_failed: the window for " +
                                       std::string(target->href()) +
                                       " was not built related to its opener");
      return;
    }
    child->claimed_by_opener = true;
    if (!gesture) {
      child->navigations_need_referrer = window.windows_without_gesture;
    }
    if (child->initial_load_source != 0) {
      g_source_remove(child->initial_load_source);
      child->initial_load_source = 0;
    }
    result = GTK_WIDGET(child->webview);
  });
  return result;
}

void webview_ready_to_show(WebKitWebView* view, gpointer data) {
  guarded([view, data] {
    WindowState& window = state_of(data);
    if (window.destroyed || !window.claimed_by_opener) {
      return;
    }
    // What the page asked for in its window features.
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &geometry);
    if (geometry.width > 0 && geometry.height > 0) {
      gtk_window_resize(window.window, geometry.width, geometry.height);
    }
    if (geometry.x != 0 || geometry.y != 0) {
      gtk_window_move(window.window, geometry.x, geometry.y);
    }
    if (!window.load_committed) {
      const std::string_view relay = bridge_relay_script();
      webkit_web_view_evaluate_javascript(view, relay.data(), static_cast<gssize>(relay.size()),
                                          kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
      give_bridge_token(window);
      for (const std::string& script : window.page_scripts) {
        webkit_web_view_evaluate_javascript(view, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
      }
    }
    if (window.visible) {
      gtk_widget_show(GTK_WIDGET(window.window));
    }
  });
}

void webview_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) {
    state_of(data).load_committed = true;
    guarded([view, data] {
      const char* uri = webkit_web_view_get_uri(view);
      state_of(data).committed_uri = uri != nullptr ? uri : "";
      give_bridge_token(state_of(data));
    });
  }
  if (event == WEBKIT_LOAD_FINISHED) {
    // Frames' navigations after this point name no page of the main frame.
    state_of(data).allowed_navigation.clear();
  }
  if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) {
    return;
  }
  guarded([view, event, data] {
    WindowState& window = state_of(data);
    if (!window.page_load_handler || window.destroyed) {
      return;
    }
    // When a load starts, the view's URI still names the previous page if the
    // page itself navigated; the navigation just allowed names the new one.
    std::string uri = webkit_web_view_get_uri(view) != nullptr ? webkit_web_view_get_uri(view) : "";
    if (event == WEBKIT_LOAD_STARTED && !window.allowed_navigation.empty()) {
      uri = std::exchange(window.allowed_navigation, std::string());
    }
    std::optional<url::Url> page = parsed_uri(uri.c_str());
    if (!page) {
      return;
    }
    window.page_load_handler(
        window.handle(), *page,
        event == WEBKIT_LOAD_STARTED ? PageLoadEvent::Started : PageLoadEvent::Finished);
  });
}

void webview_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                    gpointer data) {
  guarded([view, data] {
    if (state_of(data).destroyed) {
      return;
    }
    state_of(data).allowed_navigation.clear();
    webkit_web_view_reload(view);
    platform::log::info("sash::webview", "webview reloaded");
  });
}

// A page closed a window that a script opened (the engine allows no other):
// it goes like a destroyed window, without asking anyone.
void webview_close(WebKitWebView*, gpointer data) {
  guarded([data] {
    WindowState& window = state_of(data);
    if (!window.destroyed) {
      gtk_widget_destroy(GTK_WIDGET(window.window));
    }
  });
}

gboolean webview_button_press_event(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
    state_of(data).last_press = *event;
  }
  return FALSE;
}

gboolean webview_button_release_event(GtkWidget*, GdkEventButton* event, gpointer data) {
  // A drag starts only while the button that pressed is still down.
  if (event->button == GDK_BUTTON_PRIMARY) {
    state_of(data).last_press.reset();
  }
  return FALSE;
}

gboolean webview_drag_drop(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer data) {
  guarded([data] { emit_window_event(state_of(data), WindowEvent{WindowEvent::Kind::DragDrop}); });
  return FALSE;  // the web view still receives the drop
}

}  // namespace

void connect_webview_signals(WindowState& window, const WindowConfig& config) {
  GObject* view = G_OBJECT(window.webview);
  g_signal_connect(view, "decide-policy", G_CALLBACK(webview_decide_policy), &window);
  g_signal_connect(view, "create", G_CALLBACK(webview_create), &window);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(webview_ready_to_show), &window);
  g_signal_connect(view, "load-changed", G_CALLBACK(webview_load_changed), &window);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(webview_web_process_terminated),
                   &window);
  g_signal_connect(view, "close", G_CALLBACK(webview_close), &window);
  g_signal_connect(view, "button-press-event", G_CALLBACK(webview_button_press_event), &window);
  g_signal_connect(view, "button-release-event", G_CALLBACK(webview_button_release_event), &window);
  if (config.drag_drop_handler) {
    g_signal_connect(view, "drag-drop", G_CALLBACK(webview_drag_drop), &window);
  }
}

}  // namespace sash::detail
