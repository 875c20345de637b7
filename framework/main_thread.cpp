#include "framework/main_thread.h"

#include <glib.h>

#include <memory>

#include "framework/loop_state.h"
#include "framework/loop_waiters.h"

namespace sash {
namespace detail {

std::mutex& waiters_mutex() noexcept {
  static std::mutex mutex;
  return mutex;
}

std::condition_variable& waiters_wakeup() noexcept {
  static std::condition_variable wakeup;
  return wakeup;
}

namespace {

gboolean run_posted(gpointer data) {
  guarded([data] { (*static_cast<std::function<void()>*>(data))(); });
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) {
  delete static_cast<std::function<void()>*>(data);
}

// One waiting caller. `abandoned` keeps a late run from touching the caller's
// task once the caller has given up.
struct PendingCall {
  const std::function<void()>* task;
  bool finished = false;
  bool succeeded = false;
  bool abandoned = false;
};

}  // namespace

bool run_and_wait(const std::function<void()>& task) {
  auto call = std::make_shared<PendingCall>(PendingCall{&task});
  const bool posted = post([call] {
    {
      std::lock_guard lock(waiters_mutex());
      if (call->abandoned) {
        return;
      }
    }
    const bool ok = !platform::catch_panic([&call] { (*call->task)(); }).has_value();
    {
      std::lock_guard lock(waiters_mutex());
      call->finished = true;
      call->succeeded = ok;
    }
    waiters_wakeup().notify_all();
    if (!ok) {
      keep_panic();
    }
  });
  if (!posted) {
    return false;
  }
  std::unique_lock lock(waiters_mutex());
  waiters_wakeup().wait(lock, [&call] { return call->finished || loop_has_ended(); });
  if (!call->finished) {
    call->abandoned = true;
    return false;
  }
  return call->succeeded;
}

}  // namespace detail

bool post(std::function<void()> task) {
  if (on_main_thread() && !detail::loop_has_ended()) {
    task();
    return true;
  }
  return detail::enqueue(std::move(task));
}

bool detail::enqueue(std::function<void()> task) {
  if (detail::loop_has_ended()) {
    return false;
  }
  // An idle source, not g_main_context_invoke_full: that would run the task
  // right here on this thread whenever the main context is not owned yet.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_name(source, "sash main-thread call");
  g_source_set_callback(source, detail::run_posted, new std::function<void()>(std::move(task)),
                        detail::free_posted);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  return true;
}

}  // namespace sash
