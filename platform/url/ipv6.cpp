/*
 * Converts between the text of an IPv6 address and its eight 16-bit pieces. Parsing fills the
 * pieces from the left, remembers where "::" stood and at the end moves the pieces after it to the
 * right. Serializing first picks the zero run to compress, then writes the pieces around it.
 */
#include "platform/url/ipv6.h"

#include <optional>
#include <utility>

#include "platform/url/checkers.h"

namespace url::internal {
namespace {

constexpr auto kInvalid = std::unexpected(ParseError::kInvalidIpv6);

// Reads the dotted IPv4 tail into two pieces starting at `piece_index`.
bool parse_embedded_ipv4(std::string_view input, std::size_t& pointer, Ipv6Address& address,
                         std::size_t& piece_index) noexcept {
  // The tail takes two pieces, so it must start at piece 6 or earlier; this also keeps the writes
  // below inside the array.
  if (piece_index > 6) {
    return false;
  }
  int numbers_seen = 0;
  while (pointer < input.size()) {
    if (numbers_seen > 0) {
      if (input[pointer] != '.' || numbers_seen >= 4) {
        return false;
      }
      ++pointer;
    }
    if (pointer >= input.size() || !is_ascii_digit(input[pointer])) {
      return false;
    }
    std::optional<unsigned> piece;
    while (pointer < input.size() && is_ascii_digit(input[pointer])) {
      const unsigned number = static_cast<unsigned>(input[pointer] - '0');
      if (!piece) {
        piece = number;
      } else if (*piece == 0) {
        // A digit after a leading zero, as in "01", is refused.
        return false;
      } else {
        piece = *piece * 10 + number;
      }
      if (*piece > 255) {
        return false;
      }
      ++pointer;
    }
    // Two numbers share a piece that starts as zero: 192.168 becomes 192 * 0x100 + 168 = 0xC0A8.
    address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *piece);
    ++numbers_seen;
    if (numbers_seen == 2 || numbers_seen == 4) {
      ++piece_index;
    }
  }
  return numbers_seen == 4;
}

}  // namespace

std::expected<Ipv6Address, ParseError> parse_ipv6(std::string_view input) noexcept {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // Reading past the end gives '\0', so looking ahead needs no bounds check.
  const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };

  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') {
      return kInvalid;
    }
    pointer += 2;
    compress = ++piece_index;
  }
  while (pointer < input.size()) {
    if (piece_index == 8) {
      return kInvalid;
    }
    // The ":" after a piece is already consumed, so one here is the second of "::", which may
    // occur once.
    if (input[pointer] == ':') {
      if (compress) {
        return kInvalid;
      }
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && pointer < input.size() && is_ascii_hex_digit(input[pointer])) {
      value = value * 0x10 + hex_value(input[pointer]);
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      if (length == 0) {
        return kInvalid;
      }
      // The digits were read as hex; go back and read them as decimal.
      pointer -= length;
      if (!parse_embedded_ipv4(input, pointer, address, piece_index)) {
        return kInvalid;
      }
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      // A single ":" may not end the address; in "1::" a second one still follows here.
      if (pointer >= input.size()) {
        return kInvalid;
      }
    } else if (pointer < input.size()) {
      return kInvalid;
    }
    address[piece_index++] = static_cast<std::uint16_t>(value);
  }
  // In "1::2" the 2 sits in piece 2, with compress 2 and piece_index 3, so one swap moves it to
  // piece 7. Going from the last piece back keeps pieces still to be moved from being displaced.
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return kInvalid;
  }
  return address;
}

void serialize_ipv6(const Ipv6Address& address, std::string& out) {
  // The first longest run of zero pieces, if it is longer than one.
  std::optional<std::size_t> compress;
  // Starting at 1 with a strict comparison leaves a lone zero uncompressed and lets the first of
  // equal runs win.
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < address.size();) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < address.size() && address[end] == 0) {
      ++end;
    }
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end;
  }
  constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (compress && i == *compress) {
      // After an earlier piece one ":" is already written, so a second completes the "::".
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    const std::uint16_t piece = address[i];
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 0xF;
      // The last digit is written even when zero, so a zero piece gives "0".
      if (digit == 0 && leading && shift != 0) {
        continue;
      }
      leading = false;
      out += kHex[digit];
    }
    if (i != 7) {
      out += ':';
    }
  }
}

}  // namespace url::internal
