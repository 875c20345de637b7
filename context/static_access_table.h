#pragma once

// The access table of the static capability, stored already resolved so that
// start-up resolves nothing for it.

#include "framework/access/access_table.h"
#include "platform/url/url.h"

namespace corvane::context {

// Panics when a built-in pattern does not compile.
sash::ResolvedAccessTable static_access_table(const url::Url& hosted);

}  // namespace corvane::context
