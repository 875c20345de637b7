#pragma once

// Plugins extend the app with page commands ("plugin:<name>|<command>"),
// scripts for every window and hooks into the app's life. Every hook runs on
// the main thread and must not block it.

#include <string>
#include <vector>

#include "framework/error.h"
#include "framework/events.h"
#include "framework/invoke.h"
#include "framework/window.h"

namespace sash {

class App;

class Plugin {
 public:
  virtual ~Plugin() = default;

  // The <name> of its command keys.
  virtual std::string name() const = 0;

  // Injected into every window's web view.
  virtual std::vector<InitializationScript> initialization_scripts() const { return {}; }

  // Once, when the loop has started, before the app's setup callback. An
  // error stops the program like a setup error.
  virtual Result<void> setup(App& app) {
    (void)app;
    return {};
  }

  // A page command addressed to this plugin, after the access check. Answers
  // false for a command it does not know.
  virtual bool handle(Invoke& invoke) {
    (void)invoke;
    return false;
  }

  // A window was built; it has not been shown yet.
  virtual void on_window_created(Window& window) { (void)window; }
  virtual void on_window_event(Window& window, const WindowEvent& event) {
    (void)window;
    (void)event;
  }
  // Also gets the exit event, while the windows still exist.
  virtual void on_run_event(App& app, const RunEvent& event) {
    (void)app;
    (void)event;
  }
};

}  // namespace sash
