#pragma once

// Tells every window when the desktop switches between light and dark.

#include <memory>

#include "framework/app_state.h"

namespace sash::detail {

void watch_theme(const std::shared_ptr<AppState>& app);

}  // namespace sash::detail
