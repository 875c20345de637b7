#pragma once

// A child started with posix_spawn in a process group of its own, so that the
// web engine's helper processes go with it. Whatever path leaves the owner,
// the destructor kills the group and reaps the child.

#include <chrono>
#include <expected>
#include <string>
#include <vector>

namespace corvane::bench {

struct SpawnOptions {
  std::string program;
  std::vector<std::string> arguments;
  // NAME=value entries that replace or add to this process's environment.
  std::vector<std::string> environment;
  // When set, the child's stdout is a pipe readable through stdout_fd().
  bool capture_stdout = false;
  // Where the child's stderr (and stdout when not captured) goes.
  std::string output_file = "/dev/null";
};

class ChildProcess {
 public:
  static std::expected<ChildProcess, std::string> spawn(const SpawnOptions& options);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();

  int pid() const noexcept { return pid_; }
  int stdout_fd() const noexcept { return stdout_fd_; }

  // True once the child has exited (and is reaped).
  bool exited();

  // SIGTERM, then SIGKILL when it has not exited within grace.
  void stop(std::chrono::milliseconds grace);

 private:
  ChildProcess(int pid, int stdout_fd) noexcept : pid_(pid), stdout_fd_(stdout_fd) {}
  void kill_group() noexcept;

  int pid_;
  int stdout_fd_;
  bool reaped_ = false;
};

}  // namespace corvane::bench
