/*
 * Takes apps through setup, the event loop and the end of the run, and checks the order of events,
 * the exit code and which calls still work. Tests of a single step build and run the app by hand,
 * while the others go through run_scenario, which can also hand each run event to a callback. Runs
 * that must end the process sit inside EXPECT_EXIT, and there the small exit codes passed to _Exit
 * tell which wrong path was taken.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/app.h"
#include "framework/main_thread.h"
#include "platform/panic/panic.h"
#include "tests/engine/support/app_scenario.h"

namespace sash::test {
namespace {

constexpr const char* kFrontend = "http://127.0.0.1:9/";

// The switch has no default, so a compiler can warn when a new kind is left out. The final return
// covers a value outside the enumeration.
std::string name_of(const RunEvent& event) {
  switch (event.kind) {
    case RunEvent::Kind::Ready:
      return "ready";
    case RunEvent::Kind::ExitRequested:
      return "exit-requested";
    case RunEvent::Kind::WindowEvent:
      return "window";
    case RunEvent::Kind::Exit:
      return "exit";
  }
  return "?";
}

// The comma goes in front of an item once there is text before it, so {"ready", "exit"} gives
// "ready,exit" and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) {
    out += (out.empty() ? "" : ",") + item;
  }
  return out;
}

// Setup comes first, then ready; exit-requested and exit end the run, exit once and last.
SASH_SCENARIO(AppRun, SetupRunsBeforeEveryEventAndExitComesLast) {
  // Static, because the setup and event callbacks both append to it without capturing anything.
  static std::vector<std::string> seen;
  AppBuilder builder;
  builder.setup([](App& app) -> Result<void> {
    seen.push_back(on_main_thread() ? "setup-on-main" : "setup-elsewhere");
    // Asks for the exit before the loop has delivered an event. The expected order shows that
    // ready still comes first, followed by exit-requested and exit.
    app.exit();
    return {};
  });
  Result<App> app = builder.build(test_context(kFrontend));
  ASSERT_TRUE(app.has_value());
  isolate_home();
  app->run([](const App&, const RunEvent& event) {
    seen.push_back(name_of(event));
    // The order is compared inside the last event, so the test does not depend on run() returning.
    // A mismatch ends the process with code 1.
    if (event.kind == RunEvent::Kind::Exit) {
      const std::string order = joined(seen);
      if (order != "setup-on-main,ready,exit-requested,exit") {
        std::fprintf(stderr, "order: %s\n", order.c_str());
        std::_Exit(1);
      }
    }
  });
}

// Code 2 means the build failed and code 3 means a run event got through. Only 101 together with
// the setup error on stderr passes.
TEST(AppRun, SetupErrorStopsWithPanicAndNoRunEvent) {
  EXPECT_EXIT(
      {
        isolate_home();
        AppBuilder builder;
        builder.setup([](App&) -> Result<void> { return fail("boom"); });
        Result<App> app = builder.build(test_context(kFrontend));
        if (!app) {
          std::_Exit(2);
        }
        app->run([](const App&, const RunEvent&) { std::_Exit(3); });
      },
      ::testing::ExitedWithCode(101), "Failed to setup app: boom");
}

// Any exception is reported like a panic, by the hook, on the main thread.
TEST(AppRun, PanicOrExceptionInRunEventCallbackEndsWith101WithoutExitEvent) {
  struct Case {
    void (*fail)();
    const char* text;
  };
  const Case cases[] = {
      {[] { platform::panic("callback went wrong"); }, "callback went wrong"},
      {[] { throw std::runtime_error("callback threw"); }, "callback threw"},
  };
  for (const Case& c : cases) {
    // Static, so the event callback can call it without a capture. It is set before EXPECT_EXIT
    // starts the child, which therefore sees this round's case.
    static void (*fail)() = nullptr;
    fail = c.fail;
    EXPECT_EXIT(
        {
          run_scenario(
              AppBuilder(), test_context(kFrontend), [](Scenario&) {}, {},
              [](const App&, const RunEvent& event) {
                if (event.kind == RunEvent::Kind::Ready) {
                  fail();
                }
                if (event.kind == RunEvent::Kind::Exit) {
                  std::_Exit(3);
                }
              });
        },
        ::testing::ExitedWithCode(101),
        std::string("thread 'main' panicked at [^\n]*\n") + c.text + "\n");
  }
}

// The first app is still alive when the second is built, and the exit code is 0 only if the first
// build worked and the second was refused.
TEST(AppRun, SecondBuildInOneProcessFails) {
  EXPECT_EXIT(
      {
        isolate_home();
        Result<App> first = AppBuilder().build(test_context(kFrontend));
        Result<App> second = AppBuilder().build(test_context(kFrontend));
        std::_Exit(first.has_value() && !second.has_value() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A task that panics ends alone; the workers go on; spawn returns at once.
SASH_SCENARIO(AppRun, SpawnedTaskPanicEndsOnlyThatTask) {
  run_scenario(AppBuilder(), test_context(kFrontend), [](Scenario& scenario) {
    // Atomic because the tasks run on worker threads. The eight panicking tasks are queued ahead
    // of the sixteen counting ones, so reaching 16 shows that the workers still take tasks after a
    // panic.
    static std::atomic<int> finished{0};
    for (int i = 0; i < 8; ++i) {
      scenario.app().spawn([] { platform::panic("task failed"); });
    }
    for (int i = 0; i < 16; ++i) {
      scenario.app().spawn([] { finished.fetch_add(1); });
    }
    scenario.when([] { return finished.load() == 16; }, [&scenario] { scenario.pass(); });
  });
}

// Calls that wait on the main thread fail once the loop is gone instead of hanging.
SASH_SCENARIO(AppRun, MainThreadCallsAfterLoopEndFail) {
  run_scenario(
      AppBuilder(), test_context(kFrontend),
      [](Scenario& scenario) {
        // The window has to be built while the loop runs, so that the exit callback finds "main"
        // and can ask it for its URL.
        Result<Window> window =
            WindowBuilder(scenario.app(), "main", WebviewUrl::external(*url::parse("about:blank")))
                .build();
        scenario.check(window.has_value(), "built");
        scenario.pass();
      },
      {},
      [](const App& app, const RunEvent& event) {
        if (event.kind != RunEvent::Kind::Exit) {
          return;
        }
        Result<int> answer = fail("not run");
        // Starts as true, the wrong answer, so the check below holds only if the worker really
        // assigned the result of post().
        bool posted = true;
        Result<url::Url> page = fail("not run");
        Result<Window> late = fail("not run");
        // A separate thread is needed because these calls wait on the main thread only when made
        // from another one. The join blocks the main thread, so a call that still waited for it
        // would hang here. The results are read after the join, when the worker has finished
        // writing them.
        std::thread worker([&] {
          answer = invoke([] { return 42; });
          posted = post([] {});
          page = app.window("main")->url();
          late =
              WindowBuilder(app, "late", WebviewUrl::external(*url::parse("about:blank"))).build();
        });
        worker.join();
        if (answer.has_value() || posted || page.has_value() || late.has_value()) {
          std::fprintf(stderr, "a main-thread call succeeded after the loop ended\n");
          std::_Exit(1);
        }
      });
}

}  // namespace
}  // namespace sash::test
