#pragma once

// Every manifest a capability of this application can reference: its own,
// the framework's core modules and the three plugins it registers.

#include "framework/access/manifest.h"

namespace corvane::context {

sash::ManifestMap manifest_map();

}  // namespace corvane::context
