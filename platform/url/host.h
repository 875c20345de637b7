#pragma once

// The host parser: bracketed IPv6, opaque hosts of non-special URLs, and
// domains (through IDNA, then possibly IPv4) of special URLs.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace url::internal {

// Appends the serialized host of `input` to `out`; on failure `out` may hold
// a partial host, which the caller discards.
std::expected<void, ParseError> append_host(std::string_view input, bool is_opaque,
                                            std::string& out);

// The fast path for the host of a special URL, read from `input` at `from`:
// a plain ASCII domain or an IPv4 address in dotted decimal, ended by "/",
// "?", "#", "\\", ":" or the end of input, is appended and the position of
// its end returned. Anything else (other IPv4 forms, IPv6 addresses, escapes,
// non-ASCII, "xn--" labels, errors) gives nothing and leaves `out` as it
// was, for append_host.
std::optional<std::size_t> append_plain_domain(std::string_view input, std::size_t from,
                                               std::string& out);

// The same for input that `out` holds already: the plain domain of `out`
// from `from` is lower-cased where it is. On failure `out` may be changed,
// and the caller discards it.
std::optional<std::size_t> lower_plain_domain_in_place(std::string& out, std::size_t from);

}  // namespace url::internal
