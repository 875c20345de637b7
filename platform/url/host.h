#pragma once

// The host parser: bracketed IPv6, opaque hosts of non-special URLs, and
// domains (through IDNA, then possibly IPv4) of special URLs.

#include <expected>
#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace url::internal {

// Appends the serialized host of `input` to `out`; on failure `out` may hold
// a partial host, which the caller discards.
std::expected<void, ParseError> append_host(std::string_view input, bool is_opaque,
                                            std::string& out);

}  // namespace url::internal
