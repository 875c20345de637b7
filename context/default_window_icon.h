#pragma once

// The icon of the shell's windows, 32 x 32 RGBA in the program's read-only data.

#include "framework/access/window_icon.h"

namespace corvane::context {

sash::WindowIcon default_window_icon();

}  // namespace corvane::context
