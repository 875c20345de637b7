#pragma once

// What an App handle points at. Internal to the framework.

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/app.h"
#include "framework/glib_ptr.h"
#include "framework/plugin.h"
#include "framework/runtime.h"

namespace sash::detail {

struct WindowState;

struct AppConfig {
  InvokeHandler invoke_handler;
  std::vector<std::pair<std::string, UriSchemeHandler>> schemes;
  std::vector<std::shared_ptr<Plugin>> plugins;
  SetupHandler setup;
  std::vector<MenuEventHandler> menu_handlers;
};

struct AppState {
  AppState(AppConfig config, AppContext context);

  AppConfig config;
  AppContext context;
  // The schemes the app serves itself: its pages count as the app's own.
  std::vector<std::string> custom_schemes;
  Runtime runtime{4};

  // Main thread only.
  GObjectPtr<WebKitWebContext> web_context;
  RunEventHandler run_handler;
  bool exit_requested = false;

  mutable std::mutex windows_mutex;
  std::map<std::string, std::shared_ptr<WindowState>, std::less<>> windows;

  mutable std::mutex menu_mutex;
  std::optional<Menu> menu;

  // The shared pointer that App handles copy; set once after construction.
  std::weak_ptr<AppState> self;
  App handle() const { return App(self.lock()); }
};

// Plugins first, then the app's run-event handler.
void emit_run_event(AppState& app, const RunEvent& event);

// Asks the loop to end: the exit-requested event, then the loop quits.
void request_exit(AppState& app);

}  // namespace sash::detail
