#pragma once

// What a Window handle points at. The toolkit pointers are valid on the main
// thread while `destroyed` is false; the GtkWindow and the web view each keep
// a reference to this state, so it outlives them.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app_state.h"
#include "framework/window.h"

namespace sash::detail {

struct WindowConfig {
  App app;
  std::string label;
  WebviewUrl url;
  std::string title{};
  std::optional<LogicalSize> inner_size{};
  std::optional<LogicalSize> min_inner_size{};
  std::optional<LogicalPosition> position{};
  bool devtools = false;
  bool drag_drop_handler = true;
  NavigationHandler navigation_handler{};
  NewWindowHandler new_window_handler{};
  PageLoadHandler page_load_handler{};
  std::vector<InitializationScript> scripts{};
  std::optional<WebviewRef> related_view{};
  bool visible = true;
  bool focused = true;
  bool skip_taskbar = false;
  PagePredicate windows_without_gesture{};
};

struct WindowState {
  std::shared_ptr<AppState> app;
  std::string label;

  // Main thread only.
  GtkWindow* window = nullptr;
  WebKitWebView* webview = nullptr;
  GtkBox* layout = nullptr;
  GtkWidget* menu_bar = nullptr;
  GObjectPtr<GtkAccelGroup> accelerators;
  bool destroyed = false;
  bool devtools_enabled = false;
  bool devtools_open = false;
  bool visible = true;
  // The first load waits for an idle turn when the web view is related to an
  // opener: if the opener's engine takes the view for its request, it loads
  // the page itself and the idle load is cancelled.
  guint initial_load_source = 0;
  std::string initial_url;
  // Set when the web view was built related to an opener, and when the
  // opener's engine took the view as the result of a page's request.
  std::weak_ptr<WindowState> opener;
  bool claimed_by_opener = false;
  // Random, per web view: the framework puts it into the bridge's isolated
  // world of each page the view shows, and the relay sends it with each call.
  // Views that share a user content manager (a popup the engine took shares
  // its opener's) are told apart by it; the page cannot read it.
  std::string bridge_token;
  // The engine injects no user script into a view's initial empty document,
  // which is the document a page opened with window.open('about:blank') keeps;
  // these are evaluated into it instead, unless a load has committed by then.
  std::vector<std::string> page_scripts;
  bool load_committed = false;
  // The address of the document that runs, recorded when its load commits:
  // the view's URI moves to the next page as soon as that page's load starts.
  std::string committed_uri;
  // The address of the navigation last allowed, for the next load's start.
  std::string allowed_navigation;
  NavigationHandler navigation_handler;
  NewWindowHandler new_window_handler;
  // Pages whose scripts may open windows without a user gesture.
  PagePredicate windows_without_gesture;
  // Set on a window that a script opened without a gesture: the opener's
  // accepted pages. Only their requests (by referrer) may navigate it away
  // from about: addresses; any other navigation closes it.
  PagePredicate navigations_need_referrer;
  PageLoadHandler page_load_handler;
  std::vector<WindowEventHandler> event_handlers;
  // The last primary-button press in the web view, for window dragging.
  std::optional<GdkEventButton> last_press;
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;

  Window handle();
  std::weak_ptr<WindowState> self;
};

struct WebviewHandle {
  std::weak_ptr<WindowState> window;
};

// The state behind a web view of ours, or nullptr.
std::shared_ptr<WindowState> window_of(WebKitWebView* webview);

// Builds the window now; main thread only.
Result<Window> build_window(const WindowConfig& config);

// The window's handlers, the plugins, then the app's run-event handler.
void emit_window_event(WindowState& window, const WindowEvent& event);

// Puts the application menu (or none) into the window.
void install_menu_bar(WindowState& window, const std::optional<Menu>& menu);

}  // namespace sash::detail
