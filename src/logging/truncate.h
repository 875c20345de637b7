#pragma once

// The size bound of a record's message text.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::logging {

inline constexpr std::size_t MAX_MESSAGE_BYTES = 16384;
inline constexpr std::string_view TRUNCATION_MARKER = "[truncated]";

// A text of at most MAX_MESSAGE_BYTES passes whole (and is not copied when
// moved in); a longer one is cut at the last character boundary at or below
// MAX_MESSAGE_BYTES - 11 and gets TRUNCATION_MARKER appended.
std::string truncate_message(std::string text);
std::string truncate_message(std::string_view text);

}  // namespace corvane::logging
