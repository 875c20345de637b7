#pragma once

// IPv6 hosts: hex pieces, one "::" compression and an embedded IPv4 tail.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace url::internal {

using Ipv6Address = std::array<std::uint16_t, 8>;

// `input` is the text between the brackets.
std::expected<Ipv6Address, ParseError> parse_ipv6(std::string_view input) noexcept;

// Lowercase hex with the first longest run of two or more zero pieces
// compressed; no brackets.
void serialize_ipv6(const Ipv6Address& address, std::string& out);

}  // namespace url::internal
