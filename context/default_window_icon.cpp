/*
 * Draws the icon at compile time, so a call only pairs the finished pixels with their dimensions.
 */
#include "context/default_window_icon.h"

#include "context/icon_drawing.h"

namespace corvane::context {
namespace {

constexpr auto kPixels = draw_default_icon();

}  // namespace

sash::WindowIcon default_window_icon() {
  return sash::WindowIcon{kPixels, kIconSize, kIconSize};
}

}  // namespace corvane::context
