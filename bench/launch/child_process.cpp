/*
 * Starts a program with posix_spawn and owns its process group until the owner is done with it.
 * spawn gathers redirections, group, arguments and environment in local helpers, passes them on in
 * one call, and returns an object holding the pid and, if asked for, the read end of a pipe.
 * exited, stop and the destructor share reaped_, which keeps a child from being waited for again
 * after it was reaped.
 */
#include "bench/launch/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

extern char** environ;

namespace corvane::bench {
namespace {

// "PATH=/bin" gives "PATH"; an entry without '=' is returned whole.
std::string_view name_of(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

// Inherited entries that an override names are left out, so HOME=/a with the override HOME=/b
// leaves only HOME=/b.
std::vector<std::string> merged_environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name = name_of(*entry);
    bool replaced = false;
    for (const std::string& override_entry : overrides) {
      replaced = replaced || name_of(override_entry) == name;
    }
    if (!replaced) {
      merged.emplace_back(*entry);
    }
  }
  merged.insert(merged.end(), overrides.begin(), overrides.end());
  return merged;
}

// The pointers refer to the strings' own buffers, so the vector must outlive them and stay
// unchanged. The closing null is the end mark that posix_spawn expects.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

class SpawnFileActions {
 public:
  SpawnFileActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// Owns both ends, with -1 for an end that is closed, released or was never opened. O_CLOEXEC keeps
// the original descriptors out of the started program, which gets only the duplicate made for its
// stdout.
class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) {
      fds_[0] = fds_[1] = -1;
    }
  }
  ~Pipe() {
    close_write_end();
    if (fds_[0] >= 0) {
      ::close(fds_[0]);
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  bool ok() const { return fds_[0] >= 0; }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  int release_read_end() { return std::exchange(fds_[0], -1); }
  void close_write_end() {
    if (fds_[1] >= 0) {
      ::close(std::exchange(fds_[1], -1));
    }
  }

 private:
  int fds_[2];
};

}  // namespace

std::expected<ChildProcess, std::string> ChildProcess::spawn(const SpawnOptions& options) {
  Pipe output;
  if (options.capture_stdout && !output.ok()) {
    return std::unexpected(std::string("pipe: ") + std::strerror(errno));
  }
  SpawnFileActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, options.output_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (options.capture_stdout) {
    posix_spawn_file_actions_adddup2(actions.get(), output.write_end(), STDOUT_FILENO);
  } else {
    // File actions run in the order they were added, so stderr is already open here. Duplicating
    // it gives both streams one file offset, and neither overwrites the other.
    posix_spawn_file_actions_adddup2(actions.get(), STDERR_FILENO, STDOUT_FILENO);
  }
  SpawnAttributes attributes;
  posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's pid, which is why kill_group can signal
  // -pid_.
  posix_spawnattr_setpgroup(attributes.get(), 0);

  std::vector<std::string> argv_strings{options.program};
  argv_strings.insert(argv_strings.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> env_strings = merged_environment(options.environment);
  std::vector<char*> argv = c_strings(argv_strings);
  std::vector<char*> envp = c_strings(env_strings);

  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, options.program.c_str(), actions.get(), attributes.get(),
                                  argv.data(), envp.data());
  if (error != 0) {
    // posix_spawn returns the error number; errno is not used.
    return std::unexpected("starting " + options.program + ": " + std::strerror(error));
  }
  // While this process held a write end, a reader of the pipe would never see end of file.
  output.close_write_end();
  return ChildProcess(pid, options.capture_stdout ? output.release_read_end() : -1);
}

// The source is left with pid -1 and marked as reaped, so its destructor signals nothing and
// exited() never calls waitpid with -1, which would reap any child.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      stdout_fd_(std::exchange(other.stdout_fd_, -1)),
      reaped_(std::exchange(other.reaped_, true)) {}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill_group();
    if (!reaped_) {
      ::waitpid(pid_, nullptr, 0);
    }
  }
  if (stdout_fd_ >= 0) {
    ::close(stdout_fd_);
  }
}

bool ChildProcess::exited() {
  // With WNOHANG, waitpid returns 0 while the child is still running.
  if (!reaped_ && ::waitpid(pid_, nullptr, WNOHANG) == pid_) {
    reaped_ = true;
  }
  return reaped_;
}

void ChildProcess::stop(std::chrono::milliseconds grace) {
  // Helpers that outlive a leader which has already exited are left to the destructor here.
  if (exited()) {
    return;
  }
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (!exited() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Sent even when the leader exited in time, because only the leader got SIGTERM.
  kill_group();
  if (!reaped_) {
    ::waitpid(pid_, nullptr, 0);
    reaped_ = true;
  }
}

// The group outlives its leader while helper processes are still in it.
void ChildProcess::kill_group() noexcept {
  ::kill(-pid_, SIGKILL);
}

}  // namespace corvane::bench
