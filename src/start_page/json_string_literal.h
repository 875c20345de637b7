#pragma once

// A text written as a JSON string literal, for insertion into a script.

#include <string>
#include <string_view>

namespace corvane::start_page {

// In double quotes; double quote and backslash escaped with a backslash,
// \b \t \n \f \r for those controls, \u00xx (lower-case hex) for the other
// controls below 0x20; every other byte unchanged.
std::string json_string_literal(std::string_view text);

}  // namespace corvane::start_page
