#pragma once

// Message texts come from anywhere; the log holds only valid UTF-8.

#include <string>
#include <string_view>

namespace corvane::logging {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Replaces each maximal ill-formed subsequence with U+FFFD; a valid text comes
// back unchanged without copying.
std::string replace_invalid_utf8(std::string text);

}  // namespace corvane::logging
