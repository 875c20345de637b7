#pragma once

// The window-state plugin: restores each tracked window's saved state when it
// is built, before it is first shown, and saves it shortly after it moves or
// resizes, when it closes and when the application exits. The state lives in
// `options.file_name` in the application's per-user configuration directory
// ($XDG_CONFIG_HOME or ~/.config, then the application identifier).

#include <memory>

#include "framework/plugin.h"
#include "framework/plugins/window_state/window_state_options.h"

namespace sash::plugins {

std::shared_ptr<Plugin> window_state_plugin(window_state::WindowStateOptions options);

}  // namespace sash::plugins
