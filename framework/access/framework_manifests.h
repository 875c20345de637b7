#pragma once

// The manifests of the framework's core modules and plugins: an allow/deny
// pair per command the framework really has.

#include "framework/access/manifest.h"

namespace sash {

// "core" (gathers the modules' default sets) and every "core:<module>".
ManifestMap core_manifests();

PermissionManifest notification_manifest();  // key "notification"
PermissionManifest opener_manifest();        // key "opener"
PermissionManifest window_state_manifest();  // key "window-state"

}  // namespace sash
