#pragma once

// Writes window-state snapshots off the main thread without losing order: a
// newer snapshot always wins over an older one, however the write tasks are
// scheduled.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "framework/plugins/window_state/saved_window.h"
#include "framework/plugins/window_state/state_store.h"

namespace sash::plugins::window_state {

// Shared, so that a queued write keeps it alive.
class StateWriter : public std::enable_shared_from_this<StateWriter> {
 public:
  using Spawn = std::function<void(std::function<void()>)>;

  // `spawn` runs a task on a worker thread.
  StateWriter(StateStore store, Spawn spawn);

  // Any thread. The write happens in a spawned task.
  void submit(StateMap snapshot);
  // Writes `snapshot` now on the calling thread, after any write in progress.
  void write_now(StateMap snapshot);

 private:
  void write_pending();
  void write(const StateMap& snapshot);

  StateStore store_;
  Spawn spawn_;
  std::mutex pending_mutex_;
  std::optional<StateMap> pending_;
  // Held across taking a snapshot and writing it.
  std::mutex write_mutex_;
};

}  // namespace sash::plugins::window_state
