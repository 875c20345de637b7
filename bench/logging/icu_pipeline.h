#pragma once

// The message pipeline with ICU's regular expressions in place of PCRE2: the
// same patterns, prefilter and scans, so that only the engine differs.

#include <string>
#include <string_view>

namespace corvane::logging::bench {

std::string icu_scrub_message(std::string_view message);

}  // namespace corvane::logging::bench
