/*
 * Keeps the process-wide state of the event loop in atomics, so any thread may query it or ask the
 * loop to quit. Callers blocked on the main thread learn of the loop's end through the shared
 * waiters' lock and condition.
 */
#include "framework/loop_state.h"

#include <glib.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "framework/loop_waiters.h"

namespace sash::detail {
namespace {

std::atomic<std::thread::id> main_thread_id{};
std::atomic<GMainLoop*> running_loop{nullptr};
std::atomic<bool> ended{false};
std::atomic<bool> panicked{false};

}  // namespace

void mark_main_thread() noexcept {
  main_thread_id.store(std::this_thread::get_id());
}

void loop_started(void* main_loop) noexcept {
  running_loop.store(static_cast<GMainLoop*>(main_loop));
}

void loop_ended() noexcept {
  running_loop.store(nullptr);
  {
    // Waiters test the flag under this lock. Setting it without the lock could fall between a
    // waiter's test and its sleep, and the wakeup would be lost.
    std::lock_guard lock(waiters_mutex());
    ended.store(true);
  }
  waiters_wakeup().notify_all();
}

bool loop_has_ended() noexcept {
  return ended.load();
}

void quit_loop() noexcept {
  if (GMainLoop* loop = running_loop.load()) {
    g_main_loop_quit(loop);
  }
}

void keep_panic() noexcept {
  // Stored before quitting, so the flag is already set when the loop returns.
  panicked.store(true);
  quit_loop();
}

bool panic_kept() noexcept {
  return panicked.load();
}

}  // namespace sash::detail

namespace sash {

bool on_main_thread() noexcept {
  return detail::main_thread_id.load() == std::this_thread::get_id();
}

}  // namespace sash
