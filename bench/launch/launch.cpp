/*
 * Runs a program once in a temporary home and measures the time until its page's beacon reaches
 * the server. launch spawns the child, waits for the beacon, reads the memory use while the
 * process is alive, lets the caller's settle step watch the log, then stops the child and collects
 * the log. A failure at any of these steps is returned as text, with the end of the child's output
 * when no beacon came.
 */
#include "bench/launch/launch.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "bench/launch/child_process.h"
#include "bench/launch/temp_home.h"
#include "corvane/build_settings.h"

namespace corvane::bench {
namespace {

constexpr std::chrono::milliseconds kStopGrace{5000};

// A file that cannot be opened gives an empty string, so a settle step can poll the log before it
// exists.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string output_tail(const TempHome& home) {
  const std::string text = read_file(home.root() / "output.txt");
  constexpr std::size_t kTail = 600;
  return text.size() > kTail ? text.substr(text.size() - kTail) : text;
}

// VmRSS of /proc/PID/status, in MiB; 0 when it cannot be read.
double resident_mib(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) {
      // The 6 skips "VmRSS:"; strtod passes over the blanks and stops at the unit, so 204800 kB
      // gives 200.
      return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
  }
  return 0;
}

}  // namespace

std::string desktop_binary() {
  const char* configured = std::getenv("CORVANE_DESKTOP_BINARY");
  // A variable that is set but empty counts as unset.
  if (configured != nullptr && configured[0] != '\0') {
    return configured;
  }
  return std::string(build::kSourceDir) + "/build-e2e/corvane-desktop";
}

std::string bare_binary() {
  return CORVANE_BARE_WEBVIEW;
}

std::expected<Launched, std::string> launch(Subject subject, const std::string& program,
                                            HostedServer& server, const LaunchOptions& options) {
  // Declared before child, and therefore destroyed after it.
  auto home = TempHome::create();
  if (!home) {
    return std::unexpected(home.error());
  }
  const std::filesystem::path log_path =
      home->home() / ".corvane" / "logs" / "corvane-desktop.sash.log.jsonl";
  SpawnOptions spawn{
      .program = program,
      .arguments = {},
      .environment = home->environment(),
      .capture_stdout = false,
      .output_file = (home->root() / "output.txt").string(),
  };
  if (subject == Subject::Bare) {
    spawn.arguments.push_back(server.url());
  }
  // A beacon left from an earlier launch would otherwise be taken for this one's.
  server.clear_beacons();
  const auto started = std::chrono::steady_clock::now();
  auto child = ChildProcess::spawn(spawn);
  if (!child) {
    return std::unexpected(child.error());
  }
  const auto beacon = server.next_beacon(started + options.timeout);
  Launched launched;
  if (beacon) {
    launched.rss_mib = resident_mib(child->pid());
    // The server stamps the arrival, so the delay in waking this thread is not counted.
    launched.seconds = std::chrono::duration<double>(beacon->arrived - started).count();
    launched.beacon = beacon->query;
  }
  // Starts out as success, which stands when there is no settle step.
  std::expected<void, std::string> settled;
  if (beacon && options.settle) {
    settled = options.settle([&log_path] { return read_file(log_path); });
  }
  child->stop(kStopGrace);
  if (!beacon) {
    const std::string output = output_tail(*home);
    return std::unexpected(program + ": no beacon within the time-out" +
                           (output.empty() ? "" : "\n" + output));
  }
  if (!settled) {
    return std::unexpected(program + ": " + settled.error());
  }
  launched.log = read_file(log_path);
  return launched;
}

}  // namespace corvane::bench
