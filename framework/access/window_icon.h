#pragma once

// A window icon in memory: 8-bit RGBA, alpha not premultiplied, rows from the
// top, width * 4 bytes per row, rows back to back.

#include <cstdint>
#include <span>

namespace sash {

struct WindowIcon {
  std::span<const std::uint8_t> rgba;  // borrowed; lives for the whole process
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace sash
