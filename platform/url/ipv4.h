#pragma once

// IPv4 hosts in every number form browsers accept: one to four dot-separated
// parts, each decimal, octal ("0" prefix) or hexadecimal ("0x" prefix).

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/url/url.h"

namespace url::internal {

// True when the last label (ignoring one trailing dot) is a number, which makes
// the whole host an IPv4 address or invalid.
bool ends_in_a_number(std::string_view host) noexcept;

std::expected<std::uint32_t, ParseError> parse_ipv4(std::string_view host) noexcept;

// Four decimal parts from 0 to 255 without leading zeros: an address that is
// already written the way it serializes.
bool is_serialized_ipv4(std::string_view host) noexcept;

// Dotted decimal.
void serialize_ipv4(std::uint32_t address, std::string& out);

}  // namespace url::internal
