/*
 * Checks text against the byte ranges of well-formed UTF-8 and repairs what falls outside them.
 * utf8_sequence_length judges one sequence; is_valid_utf8 stops at the first failure, while
 * replace_invalid_utf8 writes U+FFFD and steps over the bad bytes.
 */
#include "src/logging/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvane::logging {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t i, std::size_t& bad) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // Narrower bounds for the second byte shut out overlong forms (E0 80 80), surrogates (ED A0 80
    // would be U+D800) and, for the four-byte leads, values above U+10FFFF (F4 90 80 80).
    if (lead == 0xE0)
      low = 0xA0;
    if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0)
      low = 0x90;
    if (lead == 0xF4)
      high = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const bool in_range = i + k < text.size() && byte(i + k) >= (k == 1 ? low : 0x80) &&
                          byte(i + k) <= (k == 1 ? high : 0xBF);
    if (!in_range) {
      // In E2 82 41 the check fails at k = 2, so two bytes are bad and the 41 is read again as
      // "A".
      bad = k;
      return 0;
    }
  }
  return length;
}

bool is_valid_utf8(std::string_view text) {
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  std::size_t i = 0;
  std::size_t bad = 0;
  while (i < text.size()) {
    if (i + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      // No high bit set means eight ASCII bytes, skipped together.
      if ((word & kHighs) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8_sequence_length(text, i, bad);
    if (length == 0) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string replace_invalid_utf8(std::string text) {
  if (is_valid_utf8(text)) {
    return text;
  }
  std::string out;
  // A lone bad byte grows to three, so the spare 16 bytes cover eight of them before the string
  // must reallocate.
  out.reserve(text.size() + 16);
  std::size_t i = 0;
  std::size_t bad = 0;
  while (i < text.size()) {
    const std::size_t length = utf8_sequence_length(text, i, bad);
    if (length == 0) {
      out.append(kReplacement);
      i += bad;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

}  // namespace corvane::logging
