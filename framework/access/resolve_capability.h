#pragma once

// Turns a capability into grants against the manifests it references.

#include "framework/access/access_table.h"
#include "framework/access/capability.h"
#include "framework/access/manifest.h"
#include "framework/error.h"

namespace sash {

// Adds the capability's grants to `table`: for every command a referenced
// permission allows (or denies), a local grant when the capability is local,
// then one grant per remote pattern. A reference may also name a manifest's
// "default" set or one of its named sets. A capability or permission limited
// to other platforms adds nothing. Fails, leaving `table` untouched, when an
// identifier does not parse, names a manifest or permission that `manifests`
// does not hold, or a pattern does not compile.
Result<void> resolve_capability(const CapabilityRecord& capability, const ManifestMap& manifests,
                                ResolvedAccessTable& table);

}  // namespace sash
