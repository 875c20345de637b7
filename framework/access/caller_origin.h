#pragma once

// Whether a calling page is one of the application's own (local) pages.

#include <span>
#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace sash {

enum class CallerOrigin { Local, Remote };

// Local: the same scheme, host and port as the frontend URL, or a scheme the
// application registered as its own custom URL scheme. Everything else is
// remote.
CallerOrigin classify_caller(const url::Url& caller, const url::Url& frontend,
                             std::span<const std::string> custom_schemes);

}  // namespace sash
