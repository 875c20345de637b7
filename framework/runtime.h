#pragma once

// A small fixed pool of worker threads for work that must not block the main
// loop. `spawn` queues and returns at once; a task that panics ends, the
// worker goes on with the next one. Thread-safe.

#include <cstddef>
#include <functional>
#include <memory>

namespace sash {

class Runtime {
 public:
  explicit Runtime(std::size_t workers);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Workers finish the queued tasks, then stop; the destructor does not wait.
  ~Runtime();

  void spawn(std::function<void()> task);

  struct Queue;

 private:
  std::shared_ptr<Queue> queue_;
};

}  // namespace sash
