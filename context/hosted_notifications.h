#pragma once

// The static capability: the application's own pages and pages of the hosted
// origin may use the notification commands in every window.

#include <string>

#include "framework/access/capability.h"
#include "platform/url/url.h"

namespace corvane::context {

// The hosted URL's origin, serialized, followed by "/*".
std::string hosted_origin_pattern(const url::Url& hosted);

sash::CapabilityRecord hosted_notifications(const url::Url& hosted);

}  // namespace corvane::context
