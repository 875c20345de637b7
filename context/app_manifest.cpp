/*
 * Builds a manifest with two mirrored permissions for one command, each stored under a key that
 * repeats the permission's own name.
 */
#include "context/app_manifest.h"

namespace corvane::context {

sash::PermissionManifest app_manifest() {
  sash::PermissionManifest manifest;
  manifest.permissions.emplace(
      "allow-record-diagnostic",
      sash::CommandPermission{"allow-record-diagnostic", {"record_diagnostic"}, {}, {}, {}});
  manifest.permissions.emplace(
      "deny-record-diagnostic",
      sash::CommandPermission{"deny-record-diagnostic", {}, {"record_diagnostic"}, {}, {}});
  return manifest;
}

}  // namespace corvane::context
