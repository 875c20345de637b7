#pragma once

// One window's saved state. A missing field was not saved (its kind was off,
// or, for the position, the windowing system does not let us place windows).

#include <map>
#include <optional>
#include <string>

namespace sash::plugins::window_state {

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct SavedWindow {
  // Size and position are those of the window when it was last neither
  // maximized nor fullscreen, so that un-maximizing after a restore lands there.
  std::optional<Size> size;
  std::optional<Point> position;
  std::optional<bool> maximized;
  std::optional<bool> visible;
  std::optional<bool> decorated;
  std::optional<bool> fullscreen;
  friend bool operator==(const SavedWindow&, const SavedWindow&) = default;
};

// Saved windows by their storage key (the window label unless mapped).
using StateMap = std::map<std::string, SavedWindow, std::less<>>;

}  // namespace sash::plugins::window_state
