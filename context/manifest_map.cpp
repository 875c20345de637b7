/*
 * Starts from the framework's core manifests and adds four more. A plugin's key is the part before
 * the colon in its permission ids, as in "notification:allow-notify".
 */
#include "context/manifest_map.h"

#include <string>

#include "context/app_manifest.h"
#include "framework/access/framework_manifests.h"
#include "framework/access/permission_id.h"

namespace corvane::context {

sash::ManifestMap manifest_map() {
  sash::ManifestMap manifests = sash::core_manifests();
  manifests.emplace(std::string(sash::kAppManifestKey), app_manifest());
  manifests.emplace("notification", sash::notification_manifest());
  manifests.emplace("opener", sash::opener_manifest());
  manifests.emplace("window-state", sash::window_state_manifest());
  return manifests;
}

}  // namespace corvane::context
