#pragma once

// Keeps the saved state of the windows its options track: restores a window
// when it is built, follows its moves, resizes and state changes, and saves
// shortly after each change settles, when the window closes and on exit.
// Main thread only, except where noted.

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/plugins/window_state/state_writer.h"
#include "framework/plugins/window_state/window_state_options.h"

namespace sash::plugins::window_state {

class WindowStateKeeper {
 public:
  // Reads the file once; a damaged or unreadable file is logged and treated
  // as empty, and the next save replaces it.
  WindowStateKeeper(WindowStateOptions options, StateStore store, StateWriter::Spawn spawn);
  WindowStateKeeper(const WindowStateKeeper&) = delete;
  WindowStateKeeper& operator=(const WindowStateKeeper&) = delete;
  ~WindowStateKeeper();

  // Call before the window is first shown. Untracked labels are ignored.
  void track(std::string_view label, GtkWindow* window);

  // Records the window's state and saves in the background.
  void save_window(std::string_view label);

  // Records every tracked window and writes before returning (exit).
  void save_all_now();

  struct Tracked;

 private:
  void record(Tracked& tracked);
  void untrack(const Tracked& tracked);

  friend struct Tracked;
  WindowStateOptions options_;
  std::shared_ptr<StateWriter> writer_;
  StateMap windows_;
  std::map<std::string, std::unique_ptr<Tracked>, std::less<>> tracked_;
};

}  // namespace sash::plugins::window_state
