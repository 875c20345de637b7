#include "framework/runtime.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/panic/panic.h"

namespace sash {

struct Runtime::Queue {
  std::mutex mutex;
  std::condition_variable wakeup;
  std::deque<std::function<void()>> tasks;
  bool stopping = false;
};

namespace {

void work(const std::shared_ptr<Runtime::Queue>& queue) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(queue->mutex);
      queue->wakeup.wait(lock, [&] { return queue->stopping || !queue->tasks.empty(); });
      if (queue->tasks.empty()) {
        return;
      }
      task = std::move(queue->tasks.front());
      queue->tasks.pop_front();
    }
    // The panic hook has reported a panic or exception; the task just ends.
    (void)platform::catch_panic(task);
  }
}

}  // namespace

Runtime::Runtime(std::size_t workers) : queue_(std::make_shared<Queue>()) {
  for (std::size_t i = 0; i < workers; ++i) {
    // Detached: the process may end while workers sleep; the queue they share
    // lives as long as the last of them.
    std::thread([queue = queue_, i] {
      const std::string name = "sash-worker-" + std::to_string(i);
      pthread_setname_np(pthread_self(), name.c_str());
      work(queue);
    }).detach();
  }
}

Runtime::~Runtime() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopping = true;
  }
  queue_->wakeup.notify_all();
}

void Runtime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->tasks.push_back(std::move(task));
  }
  queue_->wakeup.notify_one();
}

}  // namespace sash
