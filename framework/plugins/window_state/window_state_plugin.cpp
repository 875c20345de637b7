/*
 * Connects the window-state keeper to the application's life cycle. Setup builds the keeper from
 * the options and the configuration directory, each created window is handed to it, and the exit
 * event makes it save everything. Without a keeper the later hooks do nothing.
 */
#include "framework/plugins/window_state/window_state_plugin.h"

#include "framework/app.h"
#include "framework/native.h"
#include "framework/plugins/window_state/config_dir.h"
#include "framework/plugins/window_state/window_state_keeper.h"
#include "platform/log/log.h"

namespace sash::plugins {
namespace {

using window_state::WindowStateKeeper;

class WindowStatePlugin : public Plugin {
 public:
  explicit WindowStatePlugin(window_state::WindowStateOptions options)
      : options_(std::move(options)) {}

  std::string name() const override { return "window-state"; }

  // Without a configuration directory the app runs on, without saved state.
  Result<void> setup(App& app) override {
    auto directory = window_state::app_config_dir(app.context().configuration.identifier);
    if (!directory) {
      platform::log::warn("sash", "window state is not kept: " + directory.error());
      return {};
    }
    // Weak: the app owns this plugin.
    std::weak_ptr<detail::AppState> weak_app = app.state();
    keeper_ = std::make_unique<WindowStateKeeper>(
        options_, window_state::StateStore(*directory / options_.file_name),
        [weak_app](std::function<void()> task) {
          // Once the app state is gone there is no one to spawn on, so the task runs on the
          // calling thread and the snapshot is still written.
          if (auto state = weak_app.lock()) {
            App(state).spawn(std::move(task));
          } else {
            task();
          }
        });
    return {};
  }

  void on_window_created(Window& window) override {
    GtkWindow* native = native_window(window);
    // keeper_ stays null when setup found no configuration directory.
    if (keeper_ && native != nullptr) {
      keeper_->track(window.label(), native);
    }
  }

  void on_run_event(App&, const RunEvent& event) override {
    if (keeper_ && event.kind == RunEvent::Kind::Exit) {
      // Written on this thread, since the process could end before a spawned task had run.
      keeper_->save_all_now();
    }
  }

 private:
  window_state::WindowStateOptions options_;
  std::unique_ptr<WindowStateKeeper> keeper_;
};

}  // namespace

std::shared_ptr<Plugin> window_state_plugin(window_state::WindowStateOptions options) {
  return std::make_shared<WindowStatePlugin>(std::move(options));
}

}  // namespace sash::plugins
