#pragma once

// The application context handed once to the framework: identity, version,
// window icon, the static grants and the permission tables.

#include "framework/access/app_context.h"
#include "framework/access/asset_provider.h"
#include "platform/url/url.h"

namespace corvane::context {

inline constexpr const char* kProductName = "corvane";

// Never fails: a built-in value that does not parse is a panic.
sash::AppContext build_app_context(sash::AssetProvider assets);

// The same with another hosted URL in place of the built-in setting, for
// tests that serve the hosted origin themselves.
sash::AppContext build_app_context(sash::AssetProvider assets, const url::Url& hosted);

}  // namespace corvane::context
