#include "platform/url/host.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/url/byte_block.h"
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
// Punycode must decode to a valid label. `domain` is lower case.
bool has_punycode_label(std::string_view domain) noexcept {
  for (std::size_t at = domain.find("xn--"); at != std::string_view::npos;
       at = domain.find("xn--", at + 1)) {
    if (at == 0 || domain[at - 1] == '.') {
      return true;
    }
  }
  return false;
}

// Numbers end in a digit, a hex digit or the "x" of "0x"; most domains do not.
bool may_end_in_a_number(std::string_view ascii) noexcept {
  const char last =
      ascii.size() > 1 && ascii.back() == '.' ? ascii[ascii.size() - 2] : ascii.back();
  return is_ascii_hex_digit(last) || last == 'x';
}

// What one byte of a domain asks for on the ASCII fast path.
enum DomainByte : std::uint8_t {
  kPlain = 0,
  kUpper = 1,      // lower-cased
  kNeedsIdna = 2,  // non-ASCII, or "%" to decode first
  kForbidden = 4,  // makes the domain invalid
  kHyphen = 8,     // may belong to an "xn--" prefix
};

constexpr std::array<std::uint8_t, 256> kDomainBytes = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if (b >= 0x80 || c == '%') {
      table[b] = kNeedsIdna;
    } else if (c >= 'A' && c <= 'Z') {
      table[b] = kUpper;
    } else if (is_forbidden_domain_code_point(c)) {
      table[b] = kForbidden;
    } else if (c == '-') {
      table[b] = kHyphen;
    }
  }
  return table;
}();

// Full processing: percent-decoding, then IDNA unless the result is plain
// ASCII.
std::expected<void, ParseError> append_decoded_domain(std::string_view input, std::string& out) {
  std::string decoded_copy;
  std::string_view decoded = input;
  if (input.find('%') != std::string_view::npos) {
    decoded_copy = percent_decode(input);
    decoded = decoded_copy;
  }
  const std::size_t start = out.size();
  if (std::ranges::none_of(decoded, is_non_ascii)) {
    out += decoded;
    for (std::size_t i = start; i < out.size(); ++i) {
      out[i] = to_ascii_lower(out[i]);
    }
    if (!has_punycode_label(std::string_view(out).substr(start))) {
      return {};
    }
    out.resize(start);
  }
  return append_domain_to_ascii(decoded, out);
}

std::expected<void, ParseError> append_domain_host(std::string_view input, std::string& out) {
  const std::size_t start = out.size();
  // Fast path: an ASCII domain without escapes only needs lower-casing.
  out += input;
  std::uint8_t seen = kPlain;
  char* const domain = out.data() + start;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const std::uint8_t kind = kDomainBytes[static_cast<unsigned char>(domain[i])];
    seen |= kind;
    domain[i] = static_cast<char>(domain[i] + ((kind & kUpper) << 5));
  }
  bool forbidden = (seen & kForbidden) != 0;
  if ((seen & kNeedsIdna) != 0 ||
      ((seen & kHyphen) != 0 && has_punycode_label(std::string_view(out).substr(start)))) {
    out.resize(start);
    if (auto result = append_decoded_domain(input, out); !result) {
      return result;
    }
    forbidden =
        std::ranges::any_of(std::string_view(out).substr(start), is_forbidden_domain_code_point);
  }
  const std::string_view ascii = std::string_view(out).substr(start);
  if (ascii.empty() || forbidden) {
    return std::unexpected(ParseError::kInvalidHost);
  }
  if (may_end_in_a_number(ascii) && ends_in_a_number(ascii)) {
    const auto address = parse_ipv4(ascii);
    if (!address) {
      return std::unexpected(address.error());
    }
    out.resize(start);
    serialize_ipv4(*address, out);
  }
  return {};
}

// How the fast path of a special URL's host sees one byte.
enum PlainDomainByte : std::uint8_t {
  kLowerOrDigit = 0,  // lower-case letters, digits and "."
  kUpperLetter = 1,   // lower-cased
  kDash = 2,          // may belong to an "xn--" prefix
  kHostEnd = 4,       // "/", "?", "#", "\\" and ":" end the host
  kOther = 8,         // anything that needs the full host parser
};

constexpr std::array<std::uint8_t, 256> kPlainDomainBytes = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    if ((c >= 'a' && c <= 'z') || is_ascii_digit(c) || c == '.') {
      table[b] = kLowerOrDigit;
    } else if (c >= 'A' && c <= 'Z') {
      table[b] = kUpperLetter;
    } else if (c == '-') {
      table[b] = kDash;
    } else if (c == '/' || c == '?' || c == '#' || c == '\\' || c == ':') {
      table[b] = kHostEnd;
    } else {
      table[b] = kOther;
    }
  }
  return table;
}();

// Marks every byte but lower-case letters, digits and ".".
constexpr auto kMarkDomainBytes = [](auto b) {
  return (b < '.') | (b == '/') | ((b > '9') & (b < 'a')) | (b > 'z');
};
static_assert(marks_cover(kMarkDomainBytes,
                          [](unsigned char b) { return kPlainDomainBytes[b] != kLowerOrDigit; }));

// Where the plain domain of `s` from `from` ends, and the kinds of byte in it.
// This and the next are inlined into both fast paths: for a short domain the
// calls cost about as much as the work.
[[gnu::always_inline]] inline std::optional<std::pair<std::size_t, std::uint8_t>> scan_plain_domain(
    std::string_view s, std::size_t from) noexcept {
  std::uint8_t seen = 0;
  std::size_t end = from;
  while ((end = find_marked(s, end, kMarkDomainBytes)) < s.size()) {
    const std::uint8_t kind = kPlainDomainBytes[static_cast<unsigned char>(s[end])];
    if (kind >= kHostEnd) {
      break;
    }
    seen |= kind;
    ++end;
  }
  if (end == from ||
      (end < s.size() && kPlainDomainBytes[static_cast<unsigned char>(s[end])] == kOther)) {
    return std::nullopt;
  }
  return std::pair(end, seen);
}

// Lower-cases the domain in out[start, end), then tells whether it
// serializes as it is.
[[gnu::always_inline]] inline bool lower_plain_domain(std::string& out, std::size_t start,
                                                      std::size_t end, std::uint8_t seen) {
  if ((seen & kUpperLetter) != 0) {
    for (std::size_t i = start; i < end; ++i) {
      out[i] = to_ascii_lower(out[i]);
    }
  }
  const std::string_view domain = std::string_view(out).substr(start, end - start);
  return !(
      ((seen & kDash) != 0 && has_punycode_label(domain)) ||
      (may_end_in_a_number(domain) && ends_in_a_number(domain) && !is_serialized_ipv4(domain)));
}

}  // namespace

std::optional<std::size_t> append_plain_domain(std::string_view input, std::size_t from,
                                               std::string& out) {
  const auto scanned = scan_plain_domain(input, from);
  if (!scanned) {
    return std::nullopt;
  }
  const auto [end, seen] = *scanned;
  const std::size_t start = out.size();
  out.append(input, from, end - from);
  if (!lower_plain_domain(out, start, out.size(), seen)) {
    out.resize(start);
    return std::nullopt;
  }
  return end;
}

std::optional<std::size_t> lower_plain_domain_in_place(std::string& out, std::size_t from) {
  const auto scanned = scan_plain_domain(out, from);
  if (!scanned || !lower_plain_domain(out, from, scanned->first, scanned->second)) {
    return std::nullopt;
  }
  return scanned->first;
}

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
