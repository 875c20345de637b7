// Start-up to the hosted page's load: corvane-desktop against a bare WebKitGTK
// window on the same page, each launched fresh with an empty home.
//
// Build build-e2e's corvane-desktop first (its hosted URL is fixed at build
// time to http://127.0.0.1:47811/), then, from the repository root:
//
//   xvfb-run -a dbus-run-session -- ./build/bench/startup/startup_bench
//
// CORVANE_DESKTOP_BINARY  the shell to launch (default: build-e2e/corvane-desktop)
// CORVANE_BENCH_PORT      the hosted page's port (default 47811; the shell only
//                         reaches it when this matches its build-time URL)
//
// "vs_bare" on the shell's line, and the last line, is its time over the bare
// window's.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "bench/startup/child_process.h"
#include "bench/startup/hosted_server.h"
#include "bench/startup/temp_home.h"
#include "corvane/build_settings.h"

namespace corvane::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kLaunchTimeout{30};
constexpr std::chrono::milliseconds kStopGrace{5000};
constexpr std::uint16_t kDefaultPort = 47811;

HostedServer* g_server = nullptr;
std::optional<double> g_bare_seconds;
std::optional<double> g_desktop_seconds;

std::string desktop_binary() {
  const char* configured = std::getenv("CORVANE_DESKTOP_BINARY");
  if (configured != nullptr && configured[0] != '\0') {
    return configured;
  }
  return std::string(build::kSourceDir) + "/build-e2e/corvane-desktop";
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

std::string output_tail(const TempHome& home) {
  std::ifstream file(home.root() / "output.txt");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  constexpr std::size_t kTail = 600;
  return text.size() > kTail ? text.substr(text.size() - kTail) : text;
}

// Reads the child's stdout until it says "loaded".
std::expected<void, std::string> wait_for_loaded(ChildProcess& child, Clock::time_point deadline) {
  std::string seen;
  for (;;) {
    pollfd watched{child.stdout_fd(), POLLIN, 0};
    const int ready = ::poll(&watched, 1, remaining_ms(deadline));
    if (ready == 0) {
      return std::unexpected("no \"loaded\" within the time-out");
    }
    if (ready < 0) {
      continue;
    }
    char buffer[256];
    const ssize_t got = ::read(child.stdout_fd(), buffer, sizeof buffer);
    if (got <= 0) {
      return std::unexpected("exited before the page loaded");
    }
    seen.append(buffer, static_cast<std::size_t>(got));
    if (seen.find("loaded\n") != std::string::npos) {
      return {};
    }
  }
}

bool is_hosted_load_finished(const std::string& line) {
  const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
  if (!record.is_object() || record.value("msg", "") != "page_load_finished") {
    return false;
  }
  const auto context = record.find("context");
  return context != record.end() && context->is_object() &&
         context->value("surface", "") == "hosted";
}

// Follows the shell's log until the hosted page's load has finished.
std::expected<void, std::string> wait_for_hosted_load(ChildProcess& child,
                                                      const std::filesystem::path& log,
                                                      Clock::time_point deadline) {
  std::ifstream file;
  std::string partial;
  while (Clock::now() < deadline) {
    if (!file.is_open()) {
      file.open(log);
    }
    if (file.is_open()) {
      file.clear();
      for (std::string line; std::getline(file, line);) {
        if (file.eof()) {
          partial += line;
          break;
        }
        partial += line;
        if (is_hosted_load_finished(partial)) {
          return {};
        }
        partial.clear();
      }
    }
    if (child.exited()) {
      return std::unexpected("exited before the hosted page loaded");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return std::unexpected("no hosted page_load_finished in " + log.string() +
                         " within the time-out");
}

enum class Subject { Bare, Desktop };

// One launch, timed from spawn to the page's load; the child is gone on return.
std::expected<double, std::string> launch(Subject subject, const std::string& program) {
  auto home = TempHome::create();
  if (!home) {
    return std::unexpected(home.error());
  }
  SpawnOptions options{
      .program = program,
      .arguments = {},
      .environment = home->environment(),
      .capture_stdout = subject == Subject::Bare,
      .output_file = (home->root() / "output.txt").string(),
  };
  if (subject == Subject::Bare) {
    options.arguments.push_back(g_server->url());
  }
  const auto started = Clock::now();
  auto child = ChildProcess::spawn(options);
  if (!child) {
    return std::unexpected(child.error());
  }
  const auto deadline = started + kLaunchTimeout;
  const auto loaded =
      subject == Subject::Bare
          ? wait_for_loaded(*child, deadline)
          : wait_for_hosted_load(
                *child, home->home() / ".corvane" / "logs" / "corvane-desktop.sash.log.jsonl",
                deadline);
  const auto finished = Clock::now();
  child->stop(kStopGrace);
  if (!loaded) {
    const std::string output = output_tail(*home);
    return std::unexpected(program + ": " + loaded.error() + (output.empty() ? "" : "\n" + output));
  }
  return std::chrono::duration<double>(finished - started).count();
}

void measure(benchmark::State& state, Subject subject, const std::string& program,
             std::optional<double>& mean) {
  if (g_server == nullptr) {
    state.SkipWithError("the hosted page's server did not start");
    return;
  }
  if (::access(program.c_str(), X_OK) != 0) {
    state.SkipWithError((program + " is missing; build it or set CORVANE_DESKTOP_BINARY").c_str());
    return;
  }
  // One untimed launch first, so the first timed one does not pay for cold
  // disk caches.
  if (auto warm = launch(subject, program); !warm) {
    state.SkipWithError(warm.error().c_str());
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const auto seconds = launch(subject, program);
    if (!seconds) {
      state.SkipWithError(seconds.error().c_str());
      return;
    }
    state.SetIterationTime(*seconds);
    total += *seconds;
  }
  mean = total / static_cast<double>(state.iterations());
}

void BM_BareWebViewToLoad(benchmark::State& state) {
  measure(state, Subject::Bare, CORVANE_BARE_WEBVIEW, g_bare_seconds);
}

void BM_CorvaneDesktopToHostedLoad(benchmark::State& state) {
  measure(state, Subject::Desktop, desktop_binary(), g_desktop_seconds);
  if (g_bare_seconds && g_desktop_seconds) {
    state.counters["vs_bare"] = *g_desktop_seconds / *g_bare_seconds;
  }
}

BENCHMARK(BM_BareWebViewToLoad)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorvaneDesktopToHostedLoad)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

std::expected<std::uint16_t, std::string> configured_port() {
  const char* text = std::getenv("CORVANE_BENCH_PORT");
  if (text == nullptr || text[0] == '\0') {
    return kDefaultPort;
  }
  char* end = nullptr;
  const long port = std::strtol(text, &end, 10);
  if (*end != '\0' || port < 1 || port > 65535) {
    return std::unexpected(std::string("CORVANE_BENCH_PORT is not a port: ") + text);
  }
  return static_cast<std::uint16_t>(port);
}

}  // namespace
}  // namespace corvane::bench

int main(int argc, char** argv) {
  using namespace corvane::bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "startup_bench needs a display: run it under xvfb-run -a\n");
    return 1;
  }
  std::unique_ptr<HostedServer> server;
  const auto port = configured_port();
  if (!port) {
    std::fprintf(stderr, "%s\n", port.error().c_str());
    return 1;
  }
  if (auto started = HostedServer::start(*port); started) {
    server = std::move(*started);
    g_server = server.get();
  } else {
    std::fprintf(stderr, "%s\n", started.error().c_str());
  }
  benchmark::RunSpecifiedBenchmarks();
  if (g_bare_seconds && g_desktop_seconds) {
    std::printf(
        "corvane-desktop / bare web view, start-up to hosted load: %.2f (%.0f ms / %.0f ms)\n",
        *g_desktop_seconds / *g_bare_seconds, *g_desktop_seconds * 1000, *g_bare_seconds * 1000);
  }
  g_server = nullptr;
  server.reset();
  benchmark::Shutdown();
  return 0;
}
