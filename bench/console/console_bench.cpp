// console.error in a hosted page of the real shell, with the real diagnostics
// script and log behind it. The page times itself and sends the result in its
// beacon, so only the page's own work is counted.
//
// console_error_flood: 10,000 calls in a tight loop, in the shell ("ours")
// and in the bare window without the diagnostics script ("baseline"). The
// records written and the drops reported in the log must account for every
// call.
//
// console_error_typed_array_1e7, console_error_array_1e6: one call with a
// large value ("ours") against the same call with a 24-element one
// ("baseline"), both in the shell. Each launch averages the calls it makes in
// about a second (at least one, at most 30), spaced out so that none is
// dropped by the script's limits; the page clock is coarse, and the average
// over calls starting at random points of its tick is not.
//
// ./scripts/bench runs it; it needs a display and build-e2e's corvane-desktop
// (see startup_bench).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "bench/launch/hosted_bench_main.h"
#include "bench/launch/hosted_server.h"
#include "bench/launch/launch.h"

namespace corvane::bench {
namespace {

constexpr std::uint16_t kPort = 47811;
constexpr int kFloodCalls = 10000;

HostedServer* g_server = nullptr;

std::string page(std::string_view script) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>hosted</title></head>"
         "<body><h1>hosted</h1><script>" +
         std::string(script) + "</script></body></html>";
}

// After the loop, a pause longer than the script's rate window, then one more
// call, which carries the count of the calls dropped before it.
constexpr std::string_view kFloodScript = R"js(
addEventListener('load', () => setTimeout(() => {
  const started = performance.now();
  for (let i = 0; i < 10000; i += 1) console.error('flood', i);
  const ms = performance.now() - started;
  setTimeout(() => {
    console.error('flood end');
    new Image().src = '/beacon?' + ms;
  }, 1500);
}, 0));
)js";

// VALUE is replaced by the expression that makes the value.
constexpr std::string_view kOneCallScript = R"js(
addEventListener('load', () => setTimeout(async () => {
  const value = VALUE;
  let total = 0;
  let calls = 0;
  const until = performance.now() + 1000;
  while (calls < 30 && (calls === 0 || performance.now() < until)) {
    const started = performance.now();
    console.error(value);
    total += performance.now() - started;
    calls += 1;
    await new Promise((resolve) => setTimeout(resolve, 30));
  }
  new Image().src = '/beacon?' + total / calls;
}, 0));
)js";

std::string one_call_page(std::string_view value) {
  std::string script(kOneCallScript);
  script.replace(script.find("VALUE"), 5, value);
  return page(script);
}

struct LogCounts {
  int written = 0;
  long dropped = 0;
};

// console_error records, and the drops that log_records_dropped records report.
LogCounts count_records(const std::string& log) {
  LogCounts counts;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
    if (!record.is_object()) {
      continue;
    }
    const std::string msg = record.value("msg", "");
    if (msg == "console_error") {
      ++counts.written;
    } else if (msg == "log_records_dropped") {
      counts.dropped += std::strtol(record.value("message", "0").c_str(), nullptr, 10);
    }
  }
  return counts;
}

bool ready(benchmark::State& state, const std::string& program) {
  if (g_server == nullptr) {
    state.SkipWithError("the hosted page's server did not start");
    return false;
  }
  if (::access(program.c_str(), X_OK) != 0) {
    state.SkipWithError((program + " is missing; build it or set CORVANE_DESKTOP_BINARY").c_str());
    return false;
  }
  return true;
}

// Waits for the last call's record, so that the count is complete.
std::expected<void, std::string> flood_settled(const std::function<std::string()>& read_log) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (read_log().find("flood end") != std::string::npos) {
      return {};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::unexpected("the last call's record never reached the log");
}

void BM_Flood(benchmark::State& state, Subject subject) {
  const std::string program = subject == Subject::Bare ? bare_binary() : desktop_binary();
  if (!ready(state, program)) {
    return;
  }
  g_server->set_page(page(kFloodScript));
  LaunchOptions options;
  if (subject == Subject::Desktop) {
    options.settle = flood_settled;
  }
  LogCounts counts;
  for (auto _ : state) {
    const auto launched = launch(subject, program, *g_server, options);
    if (!launched) {
      state.SkipWithError(launched.error().c_str());
      return;
    }
    state.SetIterationTime(std::strtod(launched->beacon.c_str(), nullptr) / 1000.0);
    counts = count_records(launched->log);
  }
  if (subject == Subject::Desktop) {
    const long calls = kFloodCalls + 1;
    state.counters["written"] = counts.written;
    state.counters["dropped"] = static_cast<double>(counts.dropped);
    if (counts.written + counts.dropped != calls) {
      state.SkipWithError(("written " + std::to_string(counts.written) + " + dropped " +
                           std::to_string(counts.dropped) + " != calls " + std::to_string(calls))
                              .c_str());
    }
  }
}

void BM_OneCall(benchmark::State& state, std::string value) {
  const std::string program = desktop_binary();
  if (!ready(state, program)) {
    return;
  }
  g_server->set_page(one_call_page(value));
  // Room for one call that reads every element of a large value.
  LaunchOptions options;
  options.timeout = std::chrono::seconds(180);
  for (auto _ : state) {
    const auto launched = launch(Subject::Desktop, program, *g_server, options);
    if (!launched) {
      state.SkipWithError(launched.error().c_str());
      return;
    }
    state.SetIterationTime(std::strtod(launched->beacon.c_str(), nullptr) / 1000.0);
  }
}

void register_benchmarks() {
  const auto each = [](benchmark::internal::Benchmark* benchmark) {
    benchmark->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
  };
  for (const auto& [name, subject] : {std::pair{"console_error_flood/ours", Subject::Desktop},
                                      std::pair{"console_error_flood/baseline", Subject::Bare}}) {
    benchmark::RegisterBenchmark(name, BM_Flood, subject)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  each(benchmark::RegisterBenchmark("console_error_typed_array_1e7/ours", BM_OneCall,
                                    "new Uint8Array(1e7)"));
  each(benchmark::RegisterBenchmark("console_error_typed_array_1e7/baseline", BM_OneCall,
                                    "new Uint8Array(24)"));
  each(benchmark::RegisterBenchmark("console_error_array_1e6/ours", BM_OneCall,
                                    "new Array(1e6).fill(0)"));
  each(benchmark::RegisterBenchmark("console_error_array_1e6/baseline", BM_OneCall,
                                    "new Array(24).fill(0)"));
}

}  // namespace
}  // namespace corvane::bench

int main(int argc, char** argv) {
  using namespace corvane::bench;
  return run_with_hosted_server(argc, argv, "console_bench", kPort, g_server, std::nullopt,
                                register_benchmarks);
}
