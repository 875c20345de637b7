#pragma once

// A page command's arguments arrive as JSON text from an untrusted page. They
// are bounded before any tree is built: the parser and every copy of the tree
// recurse, so a deep text would take the main thread's stack with it.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "framework/error.h"

namespace sash::detail {

inline constexpr std::size_t kMaxArgsBytes = 1024 * 1024;
inline constexpr std::size_t kMaxArgsDepth = 64;

// Whether arrays and objects in the text nest deeper than `limit`, counted in
// one pass without recursion; brackets inside strings do not count. The text
// need not be valid JSON.
bool nests_deeper_than(std::string_view text, std::size_t limit) noexcept;

// The parsed arguments, or why they were refused (over the size or depth
// limit, or not JSON). The value may be any JSON type. An absent text is one
// that the page's side already found over the size limit and did not send.
Result<nlohmann::json> parse_command_args(std::optional<std::string_view> text);

}  // namespace sash::detail
