#pragma once

// Settings of the window-state plugin and which windows they let it track.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/plugins/window_state/state_kinds.h"

namespace sash::plugins::window_state {

struct WindowStateOptions {
  // Kept in the application's per-user configuration directory.
  std::string file_name = ".window-state.json";
  StateKinds kinds = StateKinds::all();
  // A window is tracked only when this answers true; empty tracks every window.
  std::function<bool(std::string_view label)> filter;
  // Labels never read or written.
  std::vector<std::string> denylist;
  // Labels saved as usual but not restored when their window is built.
  std::vector<std::string> skip_initial_restore;
  // Window label -> storage key; unmapped labels are stored under themselves.
  std::map<std::string, std::string, std::less<>> label_map;
};

// The key a window's state is stored under, or nothing when the window is
// not tracked.
std::optional<std::string> storage_key(const WindowStateOptions& options, std::string_view label);

bool restores_when_built(const WindowStateOptions& options, std::string_view label);

}  // namespace sash::plugins::window_state
