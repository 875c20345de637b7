#pragma once

// The page-command endpoint ipc://localhost/<command>: who is calling (the
// window from the requesting web view, the origin from the Origin header,
// which the page cannot forge), the access check, then the handler.

#include <webkit2/webkit2.h>

#include "framework/app_state.h"

namespace sash::detail {

// Command keys the framework answers itself.
inline constexpr const char* kToggleDevtoolsCommand = "plugin:webview|internal_toggle_devtools";
inline constexpr const char* kStartDraggingCommand = "plugin:window|start_dragging";

void handle_ipc_request(AppState& app, WebKitURISchemeRequest* request);

}  // namespace sash::detail
