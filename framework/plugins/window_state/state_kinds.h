/*
 * Packs a choice of window-state parts into one byte, where adding or removing a part returns a
 * changed copy and leaves the original as it was.
 */
#pragma once

// Which parts of a window's state the window-state plugin saves and restores.

#include <cstdint>

namespace sash::plugins::window_state {

// Each value is a distinct bit of the byte, which leaves room for two more. A new part must also
// be added to all().
enum class StateKind : std::uint8_t {
  Size = 1 << 0,
  Position = 1 << 1,
  Maximized = 1 << 2,
  Visible = 1 << 3,
  Decorations = 1 << 4,
  Fullscreen = 1 << 5,
};

class StateKinds {
 public:
  constexpr StateKinds() = default;

  static constexpr StateKinds all() {
    return StateKinds{}
        .with(StateKind::Size)
        .with(StateKind::Position)
        .with(StateKind::Maximized)
        .with(StateKind::Visible)
        .with(StateKind::Decorations)
        .with(StateKind::Fullscreen);
  }

  constexpr StateKinds with(StateKind kind) const {
    return StateKinds(bits_ | static_cast<std::uint8_t>(kind));
  }
  constexpr StateKinds without(StateKind kind) const {
    // Clears one bit: Size and Maximized are 1 | 4 = 5, and without Size 4 remains.
    return StateKinds(bits_ & ~static_cast<std::uint8_t>(kind));
  }
  constexpr bool has(StateKind kind) const {
    return (bits_ & static_cast<std::uint8_t>(kind)) != 0;
  }

  friend constexpr bool operator==(StateKinds, StateKinds) = default;

 private:
  constexpr explicit StateKinds(std::uint8_t bits) : bits_(bits) {}

  std::uint8_t bits_ = 0;
};

}  // namespace sash::plugins::window_state
