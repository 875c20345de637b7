#include "platform/url/host.h"

#include <algorithm>

#include "platform/url/checkers.h"
#include "platform/url/idna.h"
#include "platform/url/ipv4.h"
#include "platform/url/ipv6.h"
#include "platform/url/percent_encode.h"

namespace url::internal {
namespace {

std::expected<void, ParseError> append_ipv6_host(std::string_view input, std::string& out) {
  if (input.size() < 2 || input.back() != ']') {
    return std::unexpected(ParseError::kInvalidIpv6);
  }
  const auto address = parse_ipv6(input.substr(1, input.size() - 2));
  if (!address) {
    return std::unexpected(address.error());
  }
  out += '[';
  serialize_ipv6(*address, out);
  out += ']';
  return {};
}

std::expected<void, ParseError> append_opaque_host(std::string_view input, std::string& out) {
  if (std::ranges::any_of(input, is_forbidden_host_code_point)) {
    return std::unexpected(ParseError::kInvalidHost);
  }
  append_percent_encoded(input, kC0ControlSet, out);
  return {};
}

// A label starting with "xn--" needs IDNA even when the domain is ASCII: its
// Punycode must decode to a valid label.
bool has_punycode_label(std::string_view domain) noexcept {
  for (std::size_t start = 0; start <= domain.size();) {
    const std::size_t dot = std::min(domain.find('.', start), domain.size());
    const std::string_view label = domain.substr(start, dot - start);
    if (label.size() >= 4 && equals_ascii_case_insensitive(label.substr(0, 4), "xn--")) {
      return true;
    }
    start = dot + 1;
  }
  return false;
}

std::expected<void, ParseError> append_domain_host(std::string_view input, std::string& out) {
  std::string decoded;
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    decoded = percent_decode(input);
    domain = decoded;
  }
  const std::size_t start = out.size();
  if (std::ranges::none_of(domain, is_non_ascii) && !has_punycode_label(domain)) {
    // Lower-casing is all that IDNA does to such a domain.
    for (const char c : domain) {
      out += to_ascii_lower(c);
    }
  } else if (auto result = append_domain_to_ascii(domain, out); !result) {
    return result;
  }
  const std::string_view ascii = std::string_view(out).substr(start);
  if (ascii.empty() || std::ranges::any_of(ascii, is_forbidden_domain_code_point)) {
    return std::unexpected(ParseError::kInvalidHost);
  }
  if (ends_in_a_number(ascii)) {
    const auto address = parse_ipv4(ascii);
    if (!address) {
      return std::unexpected(address.error());
    }
    out.resize(start);
    serialize_ipv4(*address, out);
  }
  return {};
}

}  // namespace

std::expected<void, ParseError> append_host(std::string_view input, bool is_opaque,
                                            std::string& out) {
  if (!input.empty() && input.front() == '[') {
    return append_ipv6_host(input, out);
  }
  if (is_opaque) {
    return append_opaque_host(input, out);
  }
  return append_domain_host(input, out);
}

}  // namespace url::internal
