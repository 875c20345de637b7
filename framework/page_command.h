#pragma once

// Page commands from the bridge's relay (the script message handler "sash" of
// a window's own user content manager): who is calling (the window that owns
// the manager, the frame's origin as the relay saw it in its isolated world,
// which the page cannot reach), then the command's name, the access check,
// the argument limits and the handler.

#include "framework/window_state.h"

namespace sash::detail {

// Command keys the framework answers itself.
inline constexpr const char* kToggleDevtoolsCommand = "plugin:webview|internal_toggle_devtools";
inline constexpr const char* kStartDraggingCommand = "plugin:window|start_dragging";

// Main thread, before the web view loads its first page.
void serve_page_commands(WindowState& window);

// Puts the window's bridge token into the isolated world of the page its web
// view shows now; main thread, once a load has committed.
void give_bridge_token(WindowState& window);

}  // namespace sash::detail
