#pragma once

// The one WebKit context that every web view of the app shares: persistent
// data under the app's XDG data directory and the app's URL schemes, each
// registered as secure.

#include <webkit2/webkit2.h>

#include "framework/app_state.h"
#include "framework/error.h"
#include "framework/glib_ptr.h"

namespace sash::detail {

Result<GObjectPtr<WebKitWebContext>> create_web_context(AppState& app);

}  // namespace sash::detail
