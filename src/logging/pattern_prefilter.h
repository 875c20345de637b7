#pragma once

// Cheap tests that tell when a pattern cannot match, so that most messages
// never reach the regular-expression engine. Each one checks only literals
// that every match must contain, so "false" is exact; "true" means maybe.

#include <string_view>

namespace corvane::logging {

// "http://" or "https://".
bool may_match_url(std::string_view text);

// Which literals of the credential patterns a text holds, in any case (the
// characters that fold into ASCII letters included).
struct LiteralScan {
  bool scheme_word = false;  // "bearer", "basic"
  bool token_shape = false;  // "eyj"
  bool key_word = false;     // a credential key word
  bool separator = false;    // ":" or "="

  bool may_match_auth_scheme() const { return scheme_word; }
  bool may_match_secret() const { return scheme_word || token_shape || (key_word && separator); }
};

LiteralScan scan_literals(std::string_view text);

// "bearer" or "basic" in any case.
bool may_match_auth_scheme(std::string_view text);

// The scheme words, "eyj", or ":" / "=" with one of the key words, in any
// case.
bool may_match_secret(std::string_view text);

}  // namespace corvane::logging
