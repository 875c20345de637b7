#pragma once

// Matching of text against a pattern where "*" stands for any run of
// characters (none included); shared by label and URL patterns.

#include <string_view>

namespace sash {

bool wildcard_match(std::string_view pattern, std::string_view text) noexcept;

}  // namespace sash
