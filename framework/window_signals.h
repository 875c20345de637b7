#pragma once

// One named handler per signal of a window and of its web view. Main thread.

#include "framework/window_state.h"

namespace sash::detail {

// The GtkWindow's signals, then the web view's.
void connect_window_signals(WindowState& window, const WindowConfig& config);
void connect_webview_signals(WindowState& window, const WindowConfig& config);

}  // namespace sash::detail
