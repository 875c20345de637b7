/*
 * Runs each app scenario as a child process and checks the JSON line it printed, its log output,
 * and what reached the fake services or the state file. run_scenario does the spawning and
 * parsing. Parent and child share the temporary home and the session bus, so a fake browser or
 * notification service built here is found by the child, and it must be built before the scenario
 * starts. Window state passes between runs only through the file in the config home.
 */
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "framework/glib_ptr.h"
#include "tests/engine/plugins/support/fake_browser.h"
#include "tests/engine/plugins/support/fake_notification_service.h"
#include "tests/engine/plugins/support/temporary_home.h"

namespace sash::plugins {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using sash::testing::FakeNotificationService;
using sash::testing::TemporaryHome;

// A status of -1 means that the child did not start or was ended by a signal. errors holds its
// standard error, or the reason why it could not be started.
struct ScenarioRun {
  int status = -1;
  json observed;
  std::string errors;
};

// Runs one scenario of plugin_app_scenarios in a process of its own, with this
// process's temporary home and environment, changed by `environment`. A GLib
// critical in the scenario fails the test.
ScenarioRun run_scenario(const char* scenario,
                         const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  // Called for its effect alone: the home has to be set up before the environment is copied below.
  TemporaryHome::process();
  const char* argv[] = {SASH_PLUGIN_APP_SCENARIOS, scenario, nullptr};
  // A copy, so the changes for one scenario don't leak into this process or into later runs.
  GStrvPtr envp(g_get_environ());
  for (const auto& [name, value] : environment) {
    // g_environ_setenv takes over the array and may return a new one, hence the release and reset
    // around it.
    envp.reset(g_environ_setenv(envp.release(), name.c_str(), value.c_str(), TRUE));
  }
  GCharPtr out;
  GCharPtr err;
  char* raw_out = nullptr;
  char* raw_err = nullptr;
  int wait_status = 0;
  GErrorPtr error;
  // This blocks until the child exits and does not run this thread's main loop, so a fake service
  // in this process has to answer without it.
  const bool spawned =
      g_spawn_sync(nullptr, const_cast<char**>(argv), envp.get(), G_SPAWN_DEFAULT, nullptr, nullptr,
                   &raw_out, &raw_err, &wait_status, GErrorOut(error));
  // Taken over at once, so that both texts are freed on the early return as well.
  out.reset(raw_out);
  err.reset(raw_err);
  ScenarioRun run;
  if (!spawned) {
    run.errors = error->message;
    return run;
  }
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  run.errors = err ? err.get() : "";
  // GLib marks critical messages with this text. The check does not stop the run, so the caller's
  // own checks still report.
  EXPECT_EQ(run.errors.find("-CRITICAL **"), std::string::npos) << run.errors;
  // The scenario's last line is what it observed; WebKit may print before it.
  std::string text = out ? out.get() : "";
  // Without this the text after the last newline would be empty: "noise\n{}\n" becomes
  // "noise\n{}", whose last line is "{}".
  while (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  // If there is no newline, npos + 1 wraps to 0 and the whole text is parsed. Bad JSON gives a
  // discarded value instead of an exception.
  run.observed = json::parse(text.substr(text.find_last_of('\n') + 1), nullptr, false);
  return run;
}

// The file stays in the config home between runs, which lets one scenario restore what another
// saved and lets a test plant its own content.
std::filesystem::path state_file() {
  return TemporaryHome::process().config_home() / "com.example.plugins" / ".window-state.json";
}

// A missing or broken file gives a discarded value, not an exception.
json saved_state() {
  std::ifstream in(state_file());
  return json::parse(in, nullptr, false);
}

// Looks for one report that has all the expected pairs; further keys don't matter. {"command":
// "rejected", "error": "..."} matches {"command": "rejected"}, while an empty list matches
// nothing.
bool reported(const json& reports, const json& expected) {
  for (const json& report : reports) {
    bool matches = true;
    for (const auto& [key, value] : expected.items()) {
      matches = matches && report.contains(key) && report[key] == value;
    }
    if (matches) {
      return true;
    }
  }
  return false;
}

TEST(OpenerPluginApp, ATargetBlankClickReachesTheWindowsNewWindowHandler) {
  sash::testing::FakeBrowser browser(TemporaryHome::process().data_home());

  ScenarioRun run = run_scenario("links");

  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.observed["new_windows"], json::array({"https://example.com/blank-target"}));
  const json& reports = run.observed["reports"];
  // The click and the command report independently, so the search must not depend on their order.
  EXPECT_TRUE(reported(reports, {{"clickDefaultPrevented", false}})) << reports.dump();
  EXPECT_TRUE(reported(reports, {{"command", "rejected"}})) << reports.dump();
  // Neither the denied window nor the refused command may fall back to the default browser.
  EXPECT_TRUE(browser.wait_for_urls(1, 300ms).empty());
}

TEST(OpenerPluginApp, AGrantedPageCommandOpensOnlyWebAndMailAddresses) {
  sash::testing::FakeBrowser browser(TemporaryHome::process().data_home());

  ScenarioRun run = run_scenario("open-command");

  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.observed["https"], "resolved");
  EXPECT_EQ(run.observed["file"], "rejected: pages may open only http, https, mailto and tel URLs");
  EXPECT_EQ(run.observed["custom"],
            "rejected: pages may open only http, https, mailto and tel URLs");
  // Only the prefix is checked, because the wording for a missing argument is not part of what
  // this test fixes.
  EXPECT_TRUE(run.observed["missing"].get<std::string>().starts_with("rejected: "));
  // Comparing the whole list also shows that the two refused addresses had not been opened by
  // then.
  EXPECT_EQ(browser.wait_for_urls(1, 5s),
            std::vector<std::string>{"https://example.com/from-command"});
}

TEST(NotificationPluginApp, APageNotificationReachesTheDesktopService) {
  FakeNotificationService service;
  ASSERT_EQ(service.error(), "");

  ScenarioRun run = run_scenario("notify");

  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.observed["permission"], "granted");
  EXPECT_EQ(run.observed["current"], "granted");
  EXPECT_EQ(run.observed["titled"], "show");
  EXPECT_EQ(run.observed["untitled"], "show");
  EXPECT_EQ(run.observed["direct"], "resolved");
  auto received = service.wait_for(3, 2s);
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].app_name, "corvane-test");
  EXPECT_EQ(received[0].title, "Build finished");
  EXPECT_EQ(received[0].body, "All checks passed");
  // The page gave an empty title, and the application's name takes its place.
  EXPECT_EQ(received[1].title, "corvane-test");
  EXPECT_EQ(received[2].title, "Direct");
}

TEST(NotificationPluginApp, WithoutAServiceThePageCallRejectsAndAWarningIsLogged) {
  ScenarioRun run = run_scenario("notify");

  ASSERT_EQ(run.status, 0) << run.errors;
  // Permission comes from the grant alone, so it is "granted" even with no service to show
  // anything.
  EXPECT_EQ(run.observed["permission"], "granted");
  EXPECT_NE(run.observed["titled"].get<std::string>().find("no desktop notification service"),
            std::string::npos)
      << run.observed.dump();
  EXPECT_NE(run.observed["direct"].get<std::string>().find(
                "rejected: no desktop notification service is running on the session bus"),
            std::string::npos)
      << run.observed.dump();
  // The failure has to show up in the log as well as in the page, so a page that ignores errors
  // still leaves a trace.
  EXPECT_NE(run.errors.find("WARN sash: could not show a desktop notification"), std::string::npos)
      << run.errors;
}

TEST(NotificationPluginApp, NotificationsToAHungServiceDoNotDelayANewWindow) {
  ScenarioRun run = run_scenario("notify-then-new-window");

  ASSERT_EQ(run.status, 0) << run.errors << run.observed.dump();
  const json& reports = run.observed["reports"];
  ASSERT_FALSE(reports.empty()) << run.observed.dump();
  EXPECT_EQ(reports[0]["error"], "the desktop notification service did not answer in time");
  // The window is there before the first notification has given up.
  ASSERT_GE(run.observed["built_ms"], 0) << run.observed.dump();
  // A window that was never built has the value -1, which would pass this comparison; the check
  // before it rules that out.
  EXPECT_LT(run.observed["built_ms"], run.observed["first_error_ms"]) << run.observed.dump();
}

// A socket that takes connections and never says a word, like a hung bus.
class SilentSocket {
 public:
  SilentSocket() {
    path_ = TemporaryHome::process().root() / "silent-bus";
    // bind fails on a path that exists, so a socket left by an earlier object is removed first.
    std::filesystem::remove(path_);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
    // Each step runs only if the one before succeeded. Nothing ever calls accept: the kernel
    // completes up to a backlog of connections by itself, so clients connect and then wait in vain
    // for a reply.
    listening_ = fd_ >= 0 &&
                 ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 16) == 0;
  }
  // A copy would close the same descriptor twice and remove the path under the other object.
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;
  ~SilentSocket() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    std::filesystem::remove(path_);
  }
  bool listening() const { return listening_; }
  std::string bus_address() const { return "unix:path=" + path_.string(); }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  bool listening_ = false;
};

TEST(NotificationPluginApp, ABusThatNeverAnswersTimesOutLikeAServiceThatNeverAnswers) {
  SilentSocket bus;
  ASSERT_TRUE(bus.listening());

  ScenarioRun run =
      run_scenario("notify-over-a-silent-bus", {{"DBUS_SESSION_BUS_ADDRESS", bus.bus_address()}});

  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(
      run.observed["answers"],
      json(std::vector<std::string>(3, "the desktop notification service did not answer in time")))
      << run.observed.dump();
}

TEST(NotificationPluginApp, AfterAConnectAttemptTimesOutALaterNotificationConnectsAnew) {
  SilentSocket bus;
  ASSERT_TRUE(bus.listening());
  // Read here because the child's own variable is replaced by the silent address; the working one
  // travels under a second name.
  const char* working_bus = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(working_bus, nullptr);

  ScenarioRun run = run_scenario(
      "notify-after-the-bus-recovers",
      {{"DBUS_SESSION_BUS_ADDRESS", bus.bus_address()}, {"CORVANE_TEST_WORKING_BUS", working_bus}});

  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.observed["first"], "the desktop notification service did not answer in time")
      << run.observed.dump();
  // Checked before the second answer, so a fake that failed to start is not mistaken for a client
  // that failed to reconnect.
  EXPECT_EQ(run.observed["service"], "") << run.observed.dump();
  EXPECT_EQ(run.observed["second"], "posted") << run.observed.dump();
  EXPECT_EQ(run.observed["received"], "Second") << run.observed.dump();
}

TEST(NotificationPluginApp, APageWithoutAGrantCannotNotify) {
  // The service is running, so its empty record shows a refusal and not the lack of a receiver.
  FakeNotificationService service;
  ASSERT_EQ(service.error(), "");

  ScenarioRun run = run_scenario("notify-refused");

  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.observed["permission"], "denied");
  EXPECT_EQ(run.observed["current"], "denied");
  EXPECT_TRUE(run.observed["titled"].get<std::string>().starts_with("error")) << run.observed;
  EXPECT_TRUE(run.observed["direct"].get<std::string>().starts_with("rejected")) << run.observed;
  EXPECT_TRUE(service.wait_for(1, 300ms).empty());
}

TEST(WindowStatePluginApp, TheNextRunRestoresWhatTheLastOneSaved) {
  ScenarioRun first = run_scenario("window-state-save");
  ASSERT_EQ(first.status, 0) << first.errors;
  // Stops here if the resize did not take effect, since the saved file would then say nothing
  // about the plugin.
  ASSERT_EQ(first.observed["main"]["width"], 910) << first.observed;

  // Read before the second run, which may write the file again.
  json saved = saved_state();
  EXPECT_EQ(saved["main"]["width"], 910) << saved;
  EXPECT_EQ(saved["main"]["height"], 690);
  EXPECT_EQ(saved["main"]["x"], 120);
  EXPECT_EQ(saved["main"]["y"], 130);
  EXPECT_EQ(saved["main"]["visible"], true);
  // The popup was moved and resized too, so its absence is the filter's work.
  EXPECT_FALSE(saved.contains("external-popup-main-1")) << saved;

  ScenarioRun second = run_scenario("window-state-restore");
  ASSERT_EQ(second.status, 0) << second.errors;
  EXPECT_EQ(second.observed["main"],
            (json{{"width", 910}, {"height", 690}, {"x", 120}, {"y", 130}}));
  // The popup comes up at the size its builder asked for, not at the 910 x 690 of the first run.
  EXPECT_EQ(second.observed["popup"]["width"], 640);
  EXPECT_EQ(second.observed["popup"]["height"], 480);
}

TEST(WindowStatePluginApp, AHugeSavedSizeOpensAUsableWindowAndIsNotSavedBack) {
  std::filesystem::create_directories(state_file().parent_path());
  // The stream is a temporary, so the file is written and closed before the scenario starts.
  std::ofstream(state_file())
      << R"({"main": {"width": 65536, "height": 65536, "x": 0, "y": 0, "visible": true}})";

  ScenarioRun run = run_scenario("window-state-restore");

  ASSERT_EQ(run.status, 0) << run.errors << run.observed.dump();
  EXPECT_EQ(run.observed["main_loaded"], true);
  const json& work_area = run.observed["main_work_area"];
  ASSERT_TRUE(work_area.is_object()) << run.observed.dump();
  // The window must fit the work area of its monitor; 65536 would be far beyond it.
  EXPECT_LE(run.observed["main"]["width"], work_area["width"]) << run.observed.dump();
  EXPECT_LE(run.observed["main"]["height"], work_area["height"]) << run.observed.dump();
  // The size in use replaces the planted one on exit, so the next run doesn't meet the huge value
  // again.
  json saved = saved_state();
  EXPECT_LE(saved["main"]["width"], work_area["width"]) << saved;
  EXPECT_LE(saved["main"]["height"], work_area["height"]) << saved;
}

TEST(WindowStatePluginApp, ACorruptFileMeansDefaultsAWarningAndANewFile) {
  std::filesystem::create_directories(state_file().parent_path());
  // Cut off in the middle of a key. The width before the cut is readable, but the default of 640
  // must win over it.
  std::ofstream(state_file()) << "{\"main\": {\"width\": 910, \"hei";

  ScenarioRun run = run_scenario("window-state-restore");

  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.observed["main"]["width"], 640);
  EXPECT_NE(run.errors.find("WARN sash: ignoring the saved window state"), std::string::npos)
      << run.errors;
  json saved = saved_state();
  // The run has replaced the broken file with one that parses, so the next start finds usable
  // state.
  ASSERT_FALSE(saved.is_discarded());
  EXPECT_EQ(saved["main"]["width"], 640) << saved;
}

}  // namespace
}  // namespace sash::plugins
