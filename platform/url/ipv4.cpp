/*
 * Tells whether a host ends in a number, reads such a host into 32 bits and writes those back as
 * dotted decimal. Detection and parsing share one number reader, but detection looks at the last
 * label alone, so a host it accepts can still fail to parse.
 */
#include "platform/url/ipv4.h"

#include <array>
#include <optional>

#include "platform/url/checkers.h"

namespace url::internal {
namespace {

// A part's value; values that do not fit 32 bits all count as 2^32, which
// every caller rejects.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) noexcept {
  if (part.empty()) {
    return std::nullopt;
  }
  unsigned radix = 10;
  // The prefix is cut before the digits are read: a bare "0x" has none left and gives 0, while
  // "08" fails as octal.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 32;
  std::uint64_t value = 0;
  for (const char c : part) {
    const bool valid = radix == 16  ? is_ascii_hex_digit(c)
                       : radix == 8 ? (c >= '0' && c <= '7')
                                    : is_ascii_digit(c);
    if (!valid) {
      return std::nullopt;
    }
    value = value * radix + hex_value(c);
    // Clamping after each digit keeps the next step within 64 bits however long the part is: at
    // most 2^32 * 16 + 15.
    if (value > kTooLarge) {
      value = kTooLarge;
    }
  }
  return value;
}

// One trailing dot is dropped first, so "a.1." gives "1" and "1.." gives an empty label.
std::string_view last_label(std::string_view host) noexcept {
  if (!host.empty() && host.back() == '.') {
    host.remove_suffix(1);
  }
  const std::size_t dot = host.rfind('.');
  return dot == std::string_view::npos ? host : host.substr(dot + 1);
}

}  // namespace

bool is_serialized_ipv4(std::string_view host) noexcept {
  std::size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at == host.size() || host[at] != '.') {
        return false;
      }
      ++at;
    }
    const std::size_t start = at;
    unsigned value = 0;
    // At most three digits are taken, so in "1234" the 4 stands where a dot or the end must be.
    while (at < host.size() && at - start < 3 && is_ascii_digit(host[at])) {
      value = value * 10 + static_cast<unsigned>(host[at] - '0');
      ++at;
    }
    const std::size_t digits = at - start;
    if (digits == 0 || value > 255 || (digits > 1 && host[start] == '0')) {
      return false;
    }
  }
  return at == host.size();
}

bool ends_in_a_number(std::string_view host) noexcept {
  const std::string_view last = last_label(host);
  // Every number form starts with a digit.
  if (last.empty() || !is_ascii_digit(last.front())) {
    return false;
  }
  bool all_digits = true;
  for (const char c : last) {
    all_digits = all_digits && is_ascii_digit(c);
  }
  // "09" counts by its digits alone, though parse_ipv4 rejects it as octal.
  return all_digits || parse_ipv4_number(last).has_value();
}

std::expected<std::uint32_t, ParseError> parse_ipv4(std::string_view host) noexcept {
  if (!host.empty() && host.back() == '.') {
    host.remove_suffix(1);
  }
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  while (true) {
    const std::size_t dot = host.find('.');
    const std::string_view part = host.substr(0, dot);
    if (count == numbers.size()) {
      return std::unexpected(ParseError::kInvalidIpv4);
    }
    const std::optional<std::uint64_t> number = parse_ipv4_number(part);
    if (!number) {
      return std::unexpected(ParseError::kInvalidIpv4);
    }
    numbers[count++] = *number;
    if (dot == std::string_view::npos) {
      break;
    }
    host.remove_prefix(dot + 1);
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) {
      return std::unexpected(ParseError::kInvalidIpv4);
    }
  }
  const std::uint64_t last = numbers[count - 1];
  // The last part fills the 5 - count bytes that the earlier ones leave: in "1.2.3" it must be
  // below 2^16. With one part the limit is 2^32, which a clamped value reaches, so it fails.
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) {
    return std::unexpected(ParseError::kInvalidIpv4);
  }
  std::uint64_t address = last;
  // "1.2.3" gives 3 + (1 << 24) + (2 << 16), which is 1.2.0.3.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<std::uint32_t>(address);
}

void serialize_ipv4(std::uint32_t address, std::string& out) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) {
      out += '.';
    }
  }
}

}  // namespace url::internal
