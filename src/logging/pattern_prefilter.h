#pragma once

// Cheap tests that tell when a pattern cannot match, so that most messages
// never reach the regular-expression engine. Each one checks only literals
// that every match must contain, so "false" is exact; "true" means maybe.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane::logging {

// "http://" or "https://" in any case (the long s included).
bool may_match_url(std::string_view text);

// Which literals of the credential patterns a text holds, in any case (the
// characters that fold into ASCII letters included).
struct LiteralScan {
  bool scheme_word = false;  // "bearer", "basic"
  bool token_shape = false;  // "eyj"
  bool key_word = false;     // a credential key word
  bool separator = false;    // ":" or "="

  bool may_match_secret() const { return scheme_word || token_shape || (key_word && separator); }
};

LiteralScan scan_literals(std::string_view text);

// For an ASCII text, every position where a match of the credential pattern
// can start, in increasing order: each literal, and the start of the run of
// key characters that holds it (a key run's match starts there). None for a
// text with other characters, whose foldings the scan does not place.
std::optional<std::vector<std::size_t>> secret_match_starts(std::string_view text);

}  // namespace corvane::logging
