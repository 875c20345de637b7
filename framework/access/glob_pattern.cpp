/*
 * Wraps a label pattern whose text compile has checked to be non-empty, and leaves the comparison
 * to wildcard_match.
 */
#include "framework/access/glob_pattern.h"

#include "framework/access/wildcard_match.h"

namespace sash {

Result<GlobPattern> GlobPattern::compile(std::string_view text) {
  if (text.empty()) {
    return fail("empty label pattern");
  }
  return GlobPattern(std::string(text));
}

bool GlobPattern::matches(std::string_view label) const {
  return wildcard_match(text_, label);
}

}  // namespace sash
