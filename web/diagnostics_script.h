#pragma once

// The diagnostics script completed with its configuration.

#include <string>
#include <string_view>

namespace corvane::web {

// config_json: compact JSON of {"origins": [...]}, the origins (scheme "://"
// host[:port]) whose top frames report diagnostics.
std::string diagnostics_script(std::string_view config_json);

}  // namespace corvane::web
