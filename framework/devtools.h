#pragma once

// The web inspector of a window's web view. Main thread.

#include "framework/error.h"
#include "framework/window_state.h"

namespace sash::detail {

bool devtools_open(const WindowState& window);
Result<void> set_devtools_open(WindowState& window, bool open);
// Keeps `devtools_open` in step when the inspector opens or closes itself.
void watch_devtools(WindowState& window);

}  // namespace sash::detail
