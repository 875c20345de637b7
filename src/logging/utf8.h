#pragma once

// Message texts come from anywhere; the log holds only valid UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::logging {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Length of the well-formed sequence that starts at `i` (a byte of 0x80 or
// more), or 0 when it is ill-formed; then `bad` is the length of its maximal
// ill-formed prefix (at least 1).
std::size_t utf8_sequence_length(std::string_view text, std::size_t i, std::size_t& bad);

// Replaces each maximal ill-formed subsequence with U+FFFD; a valid text comes
// back unchanged without copying.
std::string replace_invalid_utf8(std::string text);

}  // namespace corvane::logging
