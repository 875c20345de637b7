#pragma once

// Everything the framework needs to know about the application itself, handed
// once to the application builder.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/access/asset_provider.h"
#include "framework/access/authority.h"
#include "framework/access/capability.h"
#include "framework/access/package_details.h"
#include "framework/access/window_icon.h"
#include "platform/url/url.h"

namespace sash {

struct AppConfiguration {
  std::string product_name;  // title of a notification posted without one
  std::string version;
  std::string identifier;  // names the per-user directories
  // Static capabilities; their grants are already in the authority's table.
  std::vector<CapabilityRecord> capabilities;
  // Pages with its scheme, host and port are the application's own.
  url::Url frontend_url;
  std::vector<std::string> bundle_icons;  // packaging only
};

struct AppContext {
  AppConfiguration configuration;
  PackageDetails package;
  std::optional<WindowIcon> default_window_icon;
  // Shared: the application hands it out to any thread.
  std::shared_ptr<AccessAuthority> authority;
  AssetProvider assets;
};

}  // namespace sash
