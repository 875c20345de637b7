/*
 * Assembles the application context in one pass: the hosted URL is parsed or passed in, turned
 * into the notification capability, and used again for the resolved access table. Passing the same
 * URL to both keeps the capability's remote pattern and the table's remote grants in agreement.
 * The built-in URL, the package version and the capability's permission ids are parsed on the way,
 * and a failure there ends in a panic instead of an error result.
 */
#include "context/app_context.h"

#include <memory>
#include <string>
#include <utility>

#include "context/default_window_icon.h"
#include "context/hosted_notifications.h"
#include "context/manifest_map.h"
#include "context/static_access_table.h"
#include "corvane/build_settings.h"
#include "framework/access/permission_id.h"
#include "platform/panic/panic.h"
#include "platform/semver/semver.h"
#include "platform/url/url.h"

namespace corvane::context {
namespace {

url::Url frontend_url() {
  auto parsed = url::parse(build::kHostedUrl);
  if (!parsed) {
    platform::panic("built-in hosted URL: " + std::string(url::describe(parsed.error())));
  }
  return std::move(*parsed);
}

platform::semver::Version package_version() {
  auto parsed = platform::semver::parse(build::kPackageVersion);
  if (!parsed) {
    platform::panic("built-in package version: " + parsed.error());
  }
  return std::move(*parsed);
}

// Parses each id only to prove its form; the parsed ids are dropped and the capability keeps its
// strings.
void check_permission_ids(const sash::CapabilityRecord& capability) {
  for (const std::string& text : capability.permissions) {
    if (auto id = sash::parse_permission_id(text); !id) {
      platform::panic("built-in capability: " + id.error().message);
    }
  }
}

}  // namespace

sash::AppContext build_app_context(sash::AssetProvider assets) {
  return build_app_context(std::move(assets), frontend_url());
}

sash::AppContext build_app_context(sash::AssetProvider assets, const url::Url& frontend) {
  sash::CapabilityRecord capability = hosted_notifications(frontend);
  // Has to run before the capability is moved into the configuration below.
  check_permission_ids(capability);

  sash::AppConfiguration configuration{
      .product_name = kProductName,
      .version = build::kPackageVersion,
      .identifier = build::kAppIdentifier,
      .capabilities = {std::move(capability)},
      .frontend_url = frontend,
      .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                       "icons/icon.icns", "icons/icon.ico"},
  };
  // The version here is the parsed form of the same build setting that the configuration above
  // carries as text.
  sash::PackageDetails package{
      .name = kProductName,
      .version = package_version(),
      .authors = "",
      .description = "corvane desktop application",
      .package_name = "corvane-desktop",
  };
  sash::ManifestMap manifests = manifest_map();
  sash::ResolvedAccessTable table = static_access_table(frontend);
  return sash::AppContext{
      .configuration = std::move(configuration),
      .package = std::move(package),
      .default_window_icon = default_window_icon(),
      .authority = std::make_shared<sash::AccessAuthority>(std::move(manifests), std::move(table),
                                                           /*check_app_commands=*/true),
      .assets = std::move(assets),
  };
}

}  // namespace corvane::context
