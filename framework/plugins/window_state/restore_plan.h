#pragma once

// Decides what of a saved state applies to a window that is about to be
// shown, and what of a live window's state gets saved.

#include <cstddef>
#include <optional>
#include <vector>

#include "framework/plugins/window_state/saved_window.h"
#include "framework/plugins/window_state/state_kinds.h"

namespace sash::plugins::window_state {

// A rectangle in logical pixels.
struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Monitor {
  Area geometry;
  // The part that panels and docks leave to windows.
  Area work_area;
};

struct Screen {
  // False where the windowing system places windows itself (Wayland).
  bool can_position = true;
  // The monitors connected now.
  std::vector<Monitor> monitors;
  // The monitor a window lands on when the desktop places it: the primary one.
  std::size_t primary = 0;
};

// What a window about to be shown is like before any state applies.
struct WindowSizes {
  Size built;
  // The smallest the window can be.
  Size minimum;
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

// A position is restored only when the window's title area (its top 48 pixels
// across at least a third of its width) lies on a connected monitor, so the
// window can be reached and dragged; otherwise the desktop places it. A size
// is fitted to the work area of the monitor the window lands on (to the built
// size when no monitor is known), but never below the window's minimum. The
// other kinds apply as saved.
RestorePlan plan_restore(const SavedWindow& saved, StateKinds kinds, const Screen& screen,
                         const WindowSizes& sizes);

struct LiveWindow {
  // Size and position while neither maximized nor fullscreen.
  Size normal_size;
  Point normal_position;
  bool maximized = false;
  bool visible = false;
  bool decorated = true;
  bool fullscreen = false;
  Size minimum;
  // The work area of the monitor the window is on, if it is on one.
  std::optional<Area> work_area;
};

// The saved size is fitted to the live window's work area as a restored one
// would be, so that what is saved restores unchanged.
SavedWindow capture_state(const LiveWindow& live, StateKinds kinds, bool can_position);

}  // namespace sash::plugins::window_state
