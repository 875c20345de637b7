#pragma once

// The written form of a log record: compact JSON, members in byte order of
// their keys, only the escapes JSON requires (control characters as \b \t \n
// \f \r or \u00xx in lower-case hex), the slash, U+007F and non-ASCII text as
// their UTF-8 bytes.

#include <nlohmann/json.hpp>
#include <string>

namespace corvane::logging {

// Appends the compact form of `value` to `out`. Never throws: an ill-formed
// UTF-8 sequence anywhere in the value is written as U+FFFD.
void append_compact_json(std::string& out, const nlohmann::json& value);

std::string compact_json(const nlohmann::json& value);

}  // namespace corvane::logging
