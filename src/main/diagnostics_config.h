#pragma once

// The diagnostics script's configuration and the capability patterns that
// name the shell's own pages, all derived from the hosted URL's origin.

#include <string>
#include <string_view>

namespace corvane {

// "corvane-start://localhost": the start page's origin text.
inline constexpr std::string_view START_PAGE_ORIGIN = "corvane-start://localhost";

// {"origins":[<hosted origin>,"corvane-start://localhost"]}, compact.
std::string diagnostics_config_json(std::string_view hosted_origin);

// The diagnostics script text called at once with its configuration.
std::string diagnostics_init_script(std::string_view script_text, std::string_view hosted_origin);

// "<hosted origin>/*"
std::string hosted_origin_pattern(std::string_view hosted_origin);

// START_PAGE_URL followed by "*".
std::string start_page_pattern();

}  // namespace corvane
