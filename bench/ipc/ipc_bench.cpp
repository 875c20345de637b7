// 1,000 page commands, one after the other and all at once, from a page in a
// real web view, against 1,000 fetches of the same kind to a scheme the app
// serves. The app runs on the main thread (App::run never returns); the
// benchmarks run on a thread of their own and wait for each batch, then end
// the app.

#include <benchmark/benchmark.h>
#include <webkit2/webkit2.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "framework/access/capability.h"
#include "framework/app.h"
#include "framework/glib_ptr.h"
#include "framework/main_thread.h"
#include "framework/native.h"
#include "tests/engine/support/app_scenario.h"

namespace {

constexpr const char* kPage = "bench://localhost/page";

// Hands the window from the page-load handler to the benchmark thread. mutex guards window, which
// stays empty until the first load has finished.
struct Loaded {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<sash::Window> window;
};

Loaded& loaded() {
  static Loaded instance;
  return instance;
}

// The predicate is checked before sleeping, so a load that finished earlier is not missed. The
// window is copied while the lock is still held.
sash::Window wait_for_window() {
  Loaded& state = loaded();
  std::unique_lock lock(state.mutex);
  state.changed.wait(lock, [&state] { return state.window.has_value(); });
  return *state.window;
}

// A script that throws or rejects gives no value, and that, like a non-boolean result, counts as
// false. data points into the stack frame of run_in_page, so setting the promise has to be the
// last use of it.
void finished(GObject* view, GAsyncResult* result, gpointer data) {
  auto* done = static_cast<std::promise<bool>*>(data);
  sash::GErrorPtr error;
  auto value =
      sash::GObjectPtr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
          WEBKIT_WEB_VIEW(view), result, sash::GErrorOut(error)));
  done->set_value(value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get()));
}

// Runs an async function body in the page and waits until its promise settles.
bool run_in_page(const sash::Window& window, const std::string& body) {
  // The posted lambda holds references to these locals and to the arguments, which stay alive
  // because get() blocks until finished has run. Calling this on the main thread would block the
  // loop that delivers the callback.
  std::promise<bool> done;
  std::future<bool> answer = done.get_future();
  (void)sash::post([&window, &body, &done] {
    // The null world name selects the page's own script world, where window.__sash is visible.
    webkit_web_view_call_async_javascript_function(sash::native_webview(window), body.c_str(),
                                                   static_cast<gssize>(body.size()), nullptr,
                                                   nullptr, nullptr, nullptr, finished, &done);
  });
  return answer.get();
}

// At once means as many as a frame may have waiting, 64, until 1,000 are done;
// the fetches go the same way.
std::string batch(bool concurrent, const std::string& one_call) {
  // The lanes share left, and no other script runs between the test and the decrement, so exactly
  // 1,000 calls start. The first 64 take left from 1000 to 936, then each lane takes another when
  // its call settles.
  if (concurrent) {
    return "let left = 1000; const lane = async () => { while (left > 0) { left--; await " +
           one_call + "; } };" + "await Promise.all(Array.from({length: 64}, lane)); return true;";
  }
  return "for (let i = 0; i < 1000; i++) { await " + one_call + "; } return true;";
}

// One iteration is a whole batch of 1,000 calls, so 250 ms in a sequential run means 250
// microseconds a call. The wait for the window stands before the loop and is not timed.
void round_trips(benchmark::State& state, std::string body) {
  const sash::Window window = wait_for_window();
  for (auto _ : state) {
    if (!run_in_page(window, body)) {
      state.SkipWithError("a call in the page failed");
      return;
    }
  }
}

// Real time is needed because the benchmark thread only sleeps while the work is done elsewhere;
// its own CPU time would be close to nothing.
void register_pairs() {
  const std::string invoke = "window.__sash.invoke('ping', {})";
  const std::string fetch = "fetch('bench://localhost/answer').then((r) => r.json())";
  for (bool concurrent : {false, true}) {
    const std::string figure = concurrent ? "concurrent_1000" : "sequential_1000";
    benchmark::RegisterBenchmark((figure + "/ours").c_str(), round_trips, batch(concurrent, invoke))
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((figure + "/baseline").c_str(), round_trips,
                                 batch(concurrent, fetch))
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
}

void serve(const sash::App&, sash::UriSchemeRequest request, sash::UriSchemeResponder responder) {
  if (request.uri == kPage) {
    responder.respond(
        {200, {{"Content-Type", "text/html"}}, "<!doctype html><title>bench</title>"});
    return;
  }
  // A body of null is valid JSON, so r.json() in the fetch baseline resolves.
  responder.respond({200, {{"Content-Type", "application/json"}}, "null"});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  sash::test::isolate_home();
  sash::AppBuilder builder;
  builder.register_async_uri_scheme("bench", serve)
      .invoke_handler([](sash::Invoke& invoke) {
        invoke.resolver.resolve(nullptr);
        return true;
      })
      .setup([](sash::App& app) -> sash::Result<void> {
        if (auto added = app.authority().add_capability(
                sash::CapabilityRecord::start("bench").add_window("*").add_permission(
                    "allow-ping"));
            !added) {
          return added;
        }
        auto window =
            sash::WindowBuilder(app, "main", sash::WebviewUrl::custom_protocol(*url::parse(kPage)))
                .on_page_load(
                    [](const sash::Window& window, const url::Url&, sash::PageLoadEvent event) {
                      // Scripts must not be started in a page that is still loading, so earlier
                      // events are ignored.
                      if (event != sash::PageLoadEvent::Finished) {
                        return;
                      }
                      std::lock_guard lock(loaded().mutex);
                      loaded().window = window;
                      loaded().changed.notify_all();
                    })
                .build();
        if (!window) {
          return std::unexpected(window.error());
        }
        // The benchmarks block on work done by the main loop, so they need another thread. It
        // holds its own copy of app and ends the app once the results are out.
        std::thread([app] {
          register_pairs();
          benchmark::RunSpecifiedBenchmarks();
          benchmark::Shutdown();
          app.exit();
        }).detach();
        return {};
      });
  auto app = builder.build(sash::test::test_context("http://127.0.0.1:9/", {"ping"}));
  if (!app) {
    std::fprintf(stderr, "the app could not be built: %s\n", app.error().message.c_str());
    return 1;
  }
  app->run([](const sash::App&, const sash::RunEvent&) {});
}
