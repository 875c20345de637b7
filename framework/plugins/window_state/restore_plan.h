#pragma once

// Decides what of a saved state applies to a window that is about to be
// shown, and what of a live window's state gets saved.

#include <optional>
#include <vector>

#include "framework/plugins/window_state/saved_window.h"
#include "framework/plugins/window_state/state_kinds.h"

namespace sash::plugins::window_state {

struct MonitorArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Screen {
  // False where the windowing system places windows itself (Wayland).
  bool can_position = true;
  // The monitors connected now.
  std::vector<MonitorArea> monitors;
};

struct RestorePlan {
  std::optional<Size> size;
  std::optional<Point> position;
  std::optional<bool> maximized;
  std::optional<bool> decorated;
  std::optional<bool> fullscreen;
  // Shown after the rest is applied; a window saved hidden is left as built.
  bool show = false;
  friend bool operator==(const RestorePlan&, const RestorePlan&) = default;
};

// A position that lies on no connected monitor is dropped (the window would be
// out of reach); the other kinds still apply.
RestorePlan plan_restore(const SavedWindow& saved, StateKinds kinds, const Screen& screen);

struct LiveWindow {
  // Size and position while neither maximized nor fullscreen.
  Size normal_size;
  Point normal_position;
  bool maximized = false;
  bool visible = false;
  bool decorated = true;
  bool fullscreen = false;
};

SavedWindow capture_state(const LiveWindow& live, StateKinds kinds, bool can_position);

}  // namespace sash::plugins::window_state
