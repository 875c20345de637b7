/*
 * Holds at most one waiting snapshot, so a burst of submits can end in a single write of the
 * newest. Where both mutexes are needed, write_mutex_ is taken first; storing a snapshot takes
 * only pending_mutex_ and does not wait for the disk.
 */
#include "framework/plugins/window_state/state_writer.h"

#include <utility>

#include "platform/log/log.h"

namespace sash::plugins::window_state {

StateWriter::StateWriter(StateStore store, Spawn spawn)
    : store_(std::move(store)), spawn_(std::move(spawn)) {}

void StateWriter::submit(StateMap snapshot) {
  {
    std::lock_guard lock(pending_mutex_);
    pending_ = std::move(snapshot);
  }
  // Called with pending_mutex_ released, because a spawn that runs the task at once would lock it
  // again in write_pending.
  spawn_([self = shared_from_this()] { self->write_pending(); });
}

void StateWriter::write_now(StateMap snapshot) {
  std::lock_guard write_lock(write_mutex_);
  {
    // Older than what is being written now.
    std::lock_guard lock(pending_mutex_);
    pending_.reset();
  }
  write(snapshot);
}

void StateWriter::write_pending() {
  std::lock_guard write_lock(write_mutex_);
  std::optional<StateMap> snapshot;
  {
    std::lock_guard lock(pending_mutex_);
    // When A and B were submitted before either task ran, the first task writes B and the second
    // finds nothing.
    snapshot = std::exchange(pending_, std::nullopt);
  }
  if (snapshot) {
    write(*snapshot);
  }
}

void StateWriter::write(const StateMap& snapshot) {
  if (auto saved = store_.save(snapshot); !saved) {
    platform::log::warn("sash", "could not save the window state: " + saved.error());
  }
}

}  // namespace sash::plugins::window_state
