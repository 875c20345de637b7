#pragma once

// Domain to ASCII through ICU's UTS #46 processing, non-transitional, with
// bidi and joiner checks, without the STD3 and DNS length rules.

#include <expected>
#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace url::internal {

// Appends the ASCII form of `domain` (UTF-8, already percent-decoded).
// Domains of ASCII and Latin letters take a shortcut past ICU.
std::expected<void, ParseError> append_domain_to_ascii(std::string_view domain, std::string& out);

// The same without the shortcut: ICU's processing alone.
std::expected<void, ParseError> append_domain_to_ascii_through_icu(std::string_view domain,
                                                                   std::string& out);

}  // namespace url::internal
