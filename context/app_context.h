#pragma once

// The application context handed once to the framework: identity, version,
// window icon, the static grants and the permission tables.

#include "framework/access/app_context.h"
#include "framework/access/asset_provider.h"

namespace corvane::context {

inline constexpr const char* kProductName = "corvane";

// Never fails: a built-in value that does not parse is a panic.
sash::AppContext build_app_context(sash::AssetProvider assets);

}  // namespace corvane::context
