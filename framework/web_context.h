#pragma once

// The one WebKit context that every web view of the app shares: persistent
// data under the app's XDG data directory, the app's URL schemes and the
// page-command endpoint, each registered as secure.

#include <webkit2/webkit2.h>

#include "framework/app_state.h"
#include "framework/error.h"
#include "framework/glib_ptr.h"

namespace sash::detail {

inline constexpr const char* kIpcScheme = "ipc";

Result<GObjectPtr<WebKitWebContext>> create_web_context(AppState& app);

}  // namespace sash::detail
