#pragma once

// The application's own manifest ("__app-acl__"): its one page command.

#include "framework/access/manifest.h"

namespace corvane::context {

sash::PermissionManifest app_manifest();

}  // namespace corvane::context
