// Start-up to the hosted page's load event: corvane-desktop ("ours") against
// a bare WebKitGTK window of the same size on the same page ("baseline"), each
// launched fresh with an empty home. The page sends a beacon from its load
// event, so both sides are timed by the same clock at the same point.
//
// ./scripts/bench runs it; by hand, after building build-e2e's corvane-desktop
// (its hosted URL is fixed at build time to http://127.0.0.1:47811/):
//
//   xvfb-run -a dbus-run-session -- ./build/bench/startup/startup_bench
//     --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
//
// CORVANE_DESKTOP_BINARY  the shell to launch (default: build-e2e/corvane-desktop)

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "bench/launch/hosted_bench_main.h"
#include "bench/launch/hosted_server.h"
#include "bench/launch/launch.h"

namespace corvane::bench {
namespace {

constexpr std::uint16_t kPort = 47811;

constexpr std::string_view kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>hosted</title></head>"
    "<body><h1>hosted</h1><p>A small page for the start-up benchmark.</p>"
    "<script>addEventListener('load', () => { new Image().src = '/beacon?loaded'; });</script>"
    "</body></html>";

HostedServer* g_server = nullptr;

void BM_Startup(benchmark::State& state, Subject subject) {
  const std::string program = subject == Subject::Bare ? bare_binary() : desktop_binary();
  if (g_server == nullptr) {
    state.SkipWithError("the hosted page's server did not start");
    return;
  }
  if (::access(program.c_str(), X_OK) != 0) {
    state.SkipWithError((program + " is missing; build it or set CORVANE_DESKTOP_BINARY").c_str());
    return;
  }
  // One untimed launch of each side first, so that no timed one pays for
  // cold disk caches.
  static bool warmed[2] = {false, false};
  if (!std::exchange(warmed[subject == Subject::Bare ? 0 : 1], true)) {
    if (auto warm = launch(subject, program, *g_server, {}); !warm) {
      state.SkipWithError(warm.error().c_str());
      return;
    }
  }
  double rss_mib = 0;
  for (auto _ : state) {
    const auto launched = launch(subject, program, *g_server, {});
    if (!launched) {
      state.SkipWithError(launched.error().c_str());
      return;
    }
    state.SetIterationTime(launched->seconds);
    rss_mib = launched->rss_mib;
  }
  state.counters["rss_mib"] = rss_mib;
}

void register_benchmarks() {
  for (const auto& [name, subject] :
       {std::pair{"startup_to_hosted_load/ours", Subject::Desktop},
        std::pair{"startup_to_hosted_load/baseline", Subject::Bare}}) {
    benchmark::RegisterBenchmark(name, BM_Startup, subject)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace
}  // namespace corvane::bench

int main(int argc, char** argv) {
  using namespace corvane::bench;
  return run_with_hosted_server(argc, argv, "startup_bench", kPort, g_server, std::string(kPage),
                                register_benchmarks);
}
