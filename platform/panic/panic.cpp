/*
 * Sends a panic through one process-wide hook, then throws Panic to unwind the thread. The hook
 * sits in a function-local static guarded by hook_mutex: setting or taking it happens under that
 * lock, while report_panic copies it there and runs the copy unlocked. A per-thread flag makes a
 * nested report return at once.
 */
#include "platform/panic/panic.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::mutex& hook_mutex() {
  static std::mutex mutex;
  return mutex;
}

PanicHook& installed_hook() {
  static PanicHook hook = default_panic_hook;
  return hook;
}

// Set while this thread runs a hook, so a panic inside a hook does not recurse.
thread_local bool in_hook = false;

}  // namespace

std::string current_thread_name() {
  if (static_cast<pid_t>(syscall(SYS_gettid)) == getpid()) {
    return "main";
  }
  char name[64] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) == 0 && name[0] != '\0') {
    return name;
  }
  return "<unnamed>";
}

void default_panic_hook(const PanicInfo& info) {
  std::string text = "thread '";
  text.append(info.thread_name);
  text += "' panicked at ";
  text.append(info.file);
  text += ':' + std::to_string(info.line) + ':' + std::to_string(info.column) + ":\n";
  text.append(info.message);
  text += '\n';
  // One fwrite for the whole text keeps reports from several threads apart, since stdio locks the
  // stream per call.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void set_panic_hook(PanicHook hook) {
  std::lock_guard lock(hook_mutex());
  // An empty std::function would throw when called, so it is replaced by the default.
  installed_hook() = hook ? std::move(hook) : PanicHook(default_panic_hook);
}

PanicHook take_panic_hook() {
  std::lock_guard lock(hook_mutex());
  return std::exchange(installed_hook(), PanicHook(default_panic_hook));
}

void report_panic(std::string_view message, std::source_location where) noexcept {
  if (in_hook) {
    return;
  }
  in_hook = true;
  try {
    PanicHook hook;
    {
      std::lock_guard lock(hook_mutex());
      // The copy lets a hook call set_panic_hook or take_panic_hook itself without deadlocking on
      // this non-recursive mutex.
      hook = installed_hook();
    }
    const std::string thread = current_thread_name();
    hook(PanicInfo{message, where.file_name(), where.line(), where.column(), thread});
  } catch (...) {
    // A failing hook must not hide the original panic.
  }
  in_hook = false;
}

void panic(std::string message, std::source_location where) {
  // The hook sees a view of `message`, so the move must come after.
  report_panic(message, where);
  throw Panic(std::move(message));
}

}  // namespace platform
