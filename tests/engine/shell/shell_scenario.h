#pragma once

// Runs the shell's own application (its context, page command, setup with
// menu and first window, menu handler and run callback) in this process, with
// a test page in place of the start page, and drives it through steps. Each
// scenario gets a fresh home with the XDG directories inside it and its own
// desktop log. App::run never returns, so a scenario runs in a child process
// (EXPECT_EXIT) and ends it: status 0 when every step held, 1 with the
// failing step on standard error otherwise.

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/window.h"

namespace corvane::engine_test {

struct Step {
  std::string what;
  // Polled on the main thread until it answers true; an action answers true at once.
  std::function<bool(sash::App&)> done;
};

struct ShellScenario {
  // Served for every corvane-start request.
  std::string start_page_html;
  bool default_browser = true;
  std::vector<Step> steps;
};

[[noreturn]] void run_shell_scenario(ShellScenario scenario);

// Within a running scenario. Failures end the scenario's process at once:
// GoogleTest's own assertions would not reach the parent from there.
[[noreturn]] void fail(const std::string& what);
inline void require(bool holds, const std::string& what) {
  if (!holds) {
    fail(what);
  }
}
const std::filesystem::path& scenario_root();
std::vector<nlohmann::json> log_records();
bool logged(const std::function<bool(const nlohmann::json&)>& match);
std::vector<std::string> browser_calls();
// The page title of a window's web view: pages report state through it.
std::optional<std::string> page_title(const sash::Window& window);
bool window_visible(const sash::Window& window);

}  // namespace corvane::engine_test
