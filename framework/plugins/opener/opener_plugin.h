#pragma once

// The plugin for opening URLs with the default application. Its page command
// "open_url" ({"url": text}) opens http, https, mailto and tel addresses, where
// the access rules let a page call it. It puts no click handler into pages:
// links with target "_blank" take the window's own new-window handling.

#include <memory>

#include "framework/plugin.h"

namespace sash::plugins {

std::shared_ptr<Plugin> opener_plugin();

}  // namespace sash::plugins
