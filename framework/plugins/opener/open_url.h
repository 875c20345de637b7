#pragma once

// Opens a URL with the user's default application for its scheme.

#include <string_view>

#include "framework/error.h"

namespace sash::plugins {

// Succeeds once the application has been started; its work is not awaited.
// Fails when the text has no scheme, no application handles the scheme or the
// launch fails. Thread-safe: GIO looks the handler up and spawns it without
// the main loop.
Result<void> open_url(std::string_view url);

}  // namespace sash::plugins
