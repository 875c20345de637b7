#pragma once

// One fresh launch of a web-view program against the local hosted page, timed
// from spawn to the page's beacon; the program is gone when it returns.

#include <chrono>
#include <expected>
#include <functional>
#include <string>

#include "bench/launch/hosted_server.h"

namespace corvane::bench {

enum class Subject {
  // bare_webview, which opens the URL it is given.
  Bare,
  // corvane-desktop, which finds the hosted URL it was built for on its own.
  Desktop,
};

struct Launched {
  double seconds = 0;
  // The program's own resident memory (not its helpers') when the beacon came.
  double rss_mib = 0;
  // The beacon's query.
  std::string beacon;
  // The shell's diagnostics log after the launch (empty for the bare window).
  std::string log;
};

struct LaunchOptions {
  std::chrono::seconds timeout{30};
  // Runs after the beacon while the program is still up; the launch fails
  // with its error. read_log gives the shell's log as it stands.
  std::function<std::expected<void, std::string>(const std::function<std::string()>& read_log)>
      settle;
};

std::expected<Launched, std::string> launch(Subject subject, const std::string& program,
                                            HostedServer& server, const LaunchOptions& options);

// The programs a bench launches: CORVANE_DESKTOP_BINARY (default
// build-e2e/corvane-desktop) and the bare window built beside the benches.
std::string desktop_binary();
std::string bare_binary();

}  // namespace corvane::bench
