/*
 * Exercises a Runtime's worker threads through spawn: tasks that panic, tasks that throw, and
 * workers that are all blocked. Tasks report back through an atomic count, which the test polls
 * with eventually because spawn gives it nothing to wait on. The panic hook outlives a single
 * Runtime, so the tests that set one take it back before they end.
 */
#include "framework/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/panic/panic.h"

namespace sash {
namespace {

// Waits until `done` holds, at most a few seconds.
template <class F>
bool eventually(F done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(Runtime, PanickingTasksEndAloneAndTheWorkersGoOn) {
  platform::set_panic_hook([](const platform::PanicInfo&) {});
  Runtime runtime(2);
  std::atomic<int> finished{0};
  // Twenty panics on two workers: if a panic ended its worker, the pool would soon be gone and the
  // count would stop short of 20.
  for (int i = 0; i < 20; ++i) {
    runtime.spawn([] { platform::panic("task failed"); });
    runtime.spawn([&finished] { finished.fetch_add(1); });
  }
  EXPECT_TRUE(eventually([&] { return finished.load() == 20; }));
  (void)platform::take_panic_hook();
}

TEST(Runtime, TasksThatThrowAreReportedAsPanicsAndTheWorkersGoOn) {
  std::mutex mutex;
  std::vector<std::string> reported;
  platform::set_panic_hook([&](const platform::PanicInfo& info) {
    std::lock_guard lock(mutex);
    reported.push_back(std::string(info.thread_name) + ": " + std::string(info.message));
  });
  // With a single worker both tasks share one thread, so the count reaching 1 shows that this
  // thread outlived the exception. It also fixes the reported name to index 0.
  Runtime runtime(1);
  std::atomic<int> finished{0};
  runtime.spawn([] { throw std::runtime_error("task threw"); });
  runtime.spawn([&finished] { finished.fetch_add(1); });
  EXPECT_TRUE(eventually([&] { return finished.load() == 1; }));
  (void)platform::take_panic_hook();
  std::lock_guard lock(mutex);
  EXPECT_EQ(reported, std::vector<std::string>{"sash-worker-0: task threw"});
}

TEST(Runtime, SpawnNeverWaitsForBusyWorkers) {
  Runtime runtime(2);
  std::mutex mutex;
  std::condition_variable wakeup;
  bool release = false;
  std::atomic<int> finished{0};
  auto blocked = [&] {
    std::unique_lock lock(mutex);
    wakeup.wait(lock, [&] { return release; });
    finished.fetch_add(1);
  };
  runtime.spawn(blocked);
  runtime.spawn(blocked);
  // Both workers are stuck; queuing more must still return at once.
  std::vector<std::thread> spawners;
  for (int t = 0; t < 4; ++t) {
    spawners.emplace_back([&] {
      for (int i = 0; i < 250; ++i) {
        runtime.spawn([&finished] { finished.fetch_add(1); });
      }
    });
  }
  for (std::thread& spawner : spawners) {
    spawner.join();
  }
  // Still 0 with 1000 tasks queued, since both workers sit in blocked until release is set.
  EXPECT_EQ(finished.load(), 0);
  {
    // Set under the mutex, so a worker between testing release and going to sleep cannot miss the
    // notification.
    std::lock_guard lock(mutex);
    release = true;
  }
  wakeup.notify_all();
  // The 2 blocked tasks plus 4 spawners times 250 tasks.
  EXPECT_TRUE(eventually([&] { return finished.load() == 1002; }));
}

}  // namespace
}  // namespace sash
