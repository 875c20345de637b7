#pragma once

// Engine tests of whole apps. App::run never returns (it ends the process),
// so every scenario runs in a child process: SASH_SCENARIO declares a
// GoogleTest test whose body runs in a forked child (EXPECT_EXIT); the body
// builds an app and calls run_scenario, which runs the real event loop until
// the scenario passes (exit status 0), a check fails or the time is up
// (status 1, the reason on standard error, shown by GoogleTest), or a
// callback panics (status 101). Tests that expect another end use
// EXPECT_EXIT themselves.
//
// The child gets a fresh temporary HOME and XDG directories.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "framework/access/app_context.h"
#include "framework/app.h"
#include "framework/window.h"

namespace sash::test {

class Scenario {
 public:
  explicit Scenario(App app) : app_(std::move(app)) {}

  App& app() noexcept { return app_; }

  // Ends the run with exit status 0 (unless a check failed before).
  void pass();
  // Any thread. A failed check prints `what` and ends the run with status 1.
  void check(bool ok, std::string_view what,
             std::source_location where = std::source_location::current());
  void fail(std::string_view what, std::source_location where = std::source_location::current()) {
    check(false, what, where);
  }

  // Main thread: runs `then` once `ready` answers true, polling every 20 ms.
  void when(std::function<bool()> ready, std::function<void()> then);
  void after(std::chrono::milliseconds delay, std::function<void()> then);

 private:
  App app_;
};

struct ScenarioOptions {
  std::chrono::milliseconds timeout{20000};
};

// Points HOME and the XDG directories at a fresh temporary directory; answers it.
std::string isolate_home();

// An application context for tests: the frontend URL, the framework's core
// manifests plus `app_commands` as the app's own manifest "__app-acl__" and
// `plugin_commands` as one manifest per plugin name (permissions
// "allow-<command>" and "deny-<command>", "_" written "-"), no grants.
AppContext test_context(
    std::string_view frontend_url, const std::vector<std::string>& app_commands = {},
    const std::map<std::string, std::vector<std::string>>& plugin_commands = {});

// Builds the window with a page-load handler (replacing the builder's) that
// runs `loaded` after the first finished load. A build error fails the run.
void build_and_wait(Scenario& scenario, WindowBuilder builder, std::function<void(Window)> loaded);

// Builds the app (with `on_run_event` seeing every run event, if given) and
// runs it; `start` runs in the setup callback.
[[noreturn]] void run_scenario(AppBuilder builder, AppContext context,
                               std::function<void(Scenario&)> start, ScenarioOptions options = {},
                               RunEventHandler on_run_event = {});

// Runs `body` as the body of an async function in the main frame (use
// `return`; promises are awaited) and gives its value as JSON. Main thread;
// `done` runs on the main thread.
void evaluate(const Window& window, const std::string& body,
              std::function<void(Result<nlohmann::json>)> done);

}  // namespace sash::test

#define SASH_SCENARIO(suite, name)                                              \
  static void suite##_##name##_scenario();                                      \
  TEST(suite, name) {                                                           \
    EXPECT_EXIT(suite##_##name##_scenario(), ::testing::ExitedWithCode(0), ""); \
  }                                                                             \
  static void suite##_##name##_scenario()
