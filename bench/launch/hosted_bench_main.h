#pragma once

// The main of a benchmark that launches windows against the local hosted
// server.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "bench/launch/hosted_server.h"

namespace corvane::bench {

// Runs what `register_benchmarks` adds on a display, with `server` pointing at
// the hosted server on `port` (serving `page` when given) while they run. When
// the server cannot start, `server` stays null for the benchmarks to report.
inline int run_with_hosted_server(int argc, char** argv, const char* name, std::uint16_t port,
                                  HostedServer*& server, std::optional<std::string> page,
                                  const std::function<void()>& register_benchmarks) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "%s needs a display: run it under xvfb-run -a\n", name);
    return 1;
  }
  auto started = HostedServer::start(port);
  if (started) {
    if (page) {
      (*started)->set_page(std::move(*page));
    }
    server = started->get();
  } else {
    std::fprintf(stderr, "%s\n", started.error().c_str());
  }
  register_benchmarks();
  benchmark::RunSpecifiedBenchmarks();
  server = nullptr;
  benchmark::Shutdown();
  return 0;
}

}  // namespace corvane::bench
