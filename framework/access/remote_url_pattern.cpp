/*
 * Checks the form of a remote page pattern once, in compile, so that matches can hand the stored
 * text straight to wildcard_match.
 */
#include "framework/access/remote_url_pattern.h"

#include <algorithm>

#include "framework/access/wildcard_match.h"

namespace sash {
namespace {

constexpr bool is_alpha(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool is_scheme_char(char c) noexcept {
  return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

constexpr bool is_url_char(char c) noexcept {
  // Without the cast, bytes above 0x7f could be negative where char is signed and would be refused
  // as control characters.
  const auto byte = static_cast<unsigned char>(c);
  return byte > 0x20 && byte != 0x7f;
}

}  // namespace

Result<RemoteUrlPattern> RemoteUrlPattern::compile(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(text[0]) ||
      !std::all_of(text.begin(), text.begin() + colon, is_scheme_char)) {
    return fail("remote URL pattern \"" + std::string(text) + "\" does not start with a scheme");
  }
  if (!std::all_of(text.begin(), text.end(), is_url_char)) {
    return fail("remote URL pattern \"" + std::string(text) +
                "\" holds a blank or control character");
  }
  return RemoteUrlPattern(std::string(text));
}

bool RemoteUrlPattern::matches(std::string_view href) const {
  return wildcard_match(text_, href);
}

}  // namespace sash
