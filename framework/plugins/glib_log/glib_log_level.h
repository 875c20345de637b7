#pragma once

// How GLib's log levels map to the facade's levels.

#include <glib.h>

#include <string>
#include <string_view>

#include "platform/log/log.h"

namespace sash::glib_log {

// Critical and error are errors, warning a warning, message and info
// information, debug debug; the most severe bit wins.
platform::log::Level level_for(GLogLevelFlags flags);

// "glib::<domain>", or "glib" for messages without a domain.
std::string target_for(std::string_view domain);

}  // namespace sash::glib_log
