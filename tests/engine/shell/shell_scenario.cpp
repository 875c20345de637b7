/*
 * Plays a list of steps against the real application and turns the outcome into the exit status of
 * the process. run_shell_scenario sets up a temporary home, starts the log, builds the app and
 * enters its loop; once the app is ready, a 20 ms GLib timer calls drive, which polls the steps in
 * order. The home must exist before logging starts, because log_records later looks for the log
 * below it. The path of that home is the state shared by the setup, the readers and the final
 * cleanup.
 */
#include "tests/engine/shell/shell_scenario.h"

#include <glib.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include "context/app_context.h"
#include "diagnostics/record_diagnostic.h"
#include "framework/native.h"
#include "src/logging/log_writer.h"
#include "src/logging/service.h"
#include "src/main/menu_event.h"
#include "src/main/run_event.h"
#include "src/main/setup.h"
#include "tests/engine/plugins/support/fake_browser.h"

namespace corvane::engine_test {
namespace {

// Limits one step, not the scenario: drive renews the deadline each time a step holds.
constexpr auto kStepTimeout = std::chrono::seconds(20);

// Shared by the run callback and the timer. An empty app means that Ready has not come yet, and
// next is the index of the first step that has not held.
struct Driver {
  std::optional<sash::App> app;
  std::vector<Step> steps;
  std::size_t next = 0;
  std::chrono::steady_clock::time_point deadline;
};

std::filesystem::path& root_storage() {
  static std::filesystem::path root;
  return root;
}

void make_home() {
  // mkdtemp overwrites the six X characters in place, so it needs a writable string, which then
  // holds the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "corvane-shell-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    fail("cannot create a temporary home");
  }
  root_storage() = pattern;
  const auto& root = root_storage();
  for (const char* folder : {"home", "config", "data", "cache"}) {
    std::filesystem::create_directories(root / folder);
  }
  ::setenv("HOME", (root / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
}

gboolean drive(gpointer data) {
  auto* driver = static_cast<Driver*>(data);
  while (driver->next < driver->steps.size()) {
    Step& step = driver->steps[driver->next];
    if (!step.done(*driver->app)) {
      // Checked only after the step has answered false, so a step that holds late still passes.
      if (std::chrono::steady_clock::now() > driver->deadline) {
        fail("timed out: " + step.what);
      }
      return G_SOURCE_CONTINUE;
    }
    ++driver->next;
    driver->deadline = std::chrono::steady_clock::now() + kStepTimeout;
  }
  std::error_code ignored;
  std::filesystem::remove_all(scenario_root(), ignored);
  // _exit does not flush stdio buffers, so pending output would be lost without this.
  std::fflush(stdout);
  ::_exit(0);
}

}  // namespace

void fail(const std::string& what) {
  std::fprintf(stderr, "scenario failed: %s\n", what.c_str());
  std::fflush(stderr);
  ::_exit(1);
}

const std::filesystem::path& scenario_root() {
  return root_storage();
}

std::vector<nlohmann::json> log_records() {
  if (auto* logger = logging::DESKTOP_LOGGER.get()) {
    logging::flush_log(*logger);
  }
  std::vector<nlohmann::json> records;
  std::ifstream in(scenario_root() / "home" / ".corvane" / "logs" / logging::LOG_FILE_NAME);
  for (std::string line; std::getline(in, line);) {
    records.push_back(nlohmann::json::parse(line));
  }
  return records;
}

// Reads the whole log again on each call, so a record from an earlier step matches as well as a
// new one.
bool logged(const std::function<bool(const nlohmann::json&)>& match) {
  for (const auto& record : log_records()) {
    if (match(record)) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> browser_calls() {
  std::vector<std::string> urls;
  std::ifstream in(scenario_root() / "data" / "fake-browser-urls.txt");
  for (std::string line; std::getline(in, line);) {
    urls.push_back(line);
  }
  return urls;
}

// Empty optional when there is no web view, empty string when the page has no title.
std::optional<std::string> page_title(const sash::Window& window) {
  WebKitWebView* view = sash::native_webview(window);
  if (view == nullptr) {
    return std::nullopt;
  }
  const char* title = webkit_web_view_get_title(view);
  return title == nullptr ? std::string() : std::string(title);
}

bool window_visible(const sash::Window& window) {
  GtkWindow* native = sash::native_window(window);
  return native != nullptr && gtk_widget_get_visible(GTK_WIDGET(native));
}

void run_shell_scenario(ShellScenario scenario) {
  make_home();
  if (scenario.default_browser) {
    sash::testing::FakeBrowser browser(scenario_root() / "data");
  }
  if (!logging::init_logging()) {
    fail("the desktop log did not start");
  }
  sash::AppBuilder builder;
  builder.invoke_handler(diagnostics::record_diagnostic)
      .register_async_uri_scheme(
          "corvane-start",
          [html = scenario.start_page_html](const sash::App&, sash::UriSchemeRequest,
                                            sash::UriSchemeResponder responder) {
            responder.respond({200, {{"content-type", "text/html; charset=utf-8"}}, html});
          })
      .setup(setup_app)
      .on_menu_event(handle_menu_event);
  auto app = builder.build(context::build_app_context(sash::AssetProvider{}));
  if (!app) {
    fail("the app did not build: " + app.error().message);
  }
  // The timer gets a bare pointer; the copy captured by the run callback keeps the driver alive
  // while the loop runs.
  auto driver = std::make_shared<Driver>();
  driver->steps = std::move(scenario.steps);
  app->run([driver](const sash::App& running, const sash::RunEvent& event) {
    // The test on app keeps a second Ready from adding a second timer. App and deadline are set
    // first because drive reads both.
    if (event.kind == sash::RunEvent::Kind::Ready && !driver->app) {
      driver->app = running;
      driver->deadline = std::chrono::steady_clock::now() + kStepTimeout;
      g_timeout_add(20, drive, driver.get());
    }
    handle_run_event(running, event);
  });
}

}  // namespace corvane::engine_test
