#pragma once

// The three regular expressions of the message pipeline, compiled once per
// process and matched on UTF-8 text with Unicode semantics.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::logging {

inline constexpr std::string_view URL_PATTERN = R"(https?://[^\s<>"']+)";
inline constexpr std::string_view AUTH_SCHEME_PATTERN =
    R"((?i)\b(?:bearer|basic)\s+[a-z0-9_+./=-]+)";
inline constexpr std::string_view SECRET_PATTERN =
    R"((?i)(?:bearer|basic)\s+[a-z0-9_+./=-]+|)"
    R"((?:[a-z_-]*(?:token|password|secret|credential)|api[_-]?key|authorization|cookie))"
    R"(["']?\s*[:=]\s*(?:"[^"]*"|'[^']*'|[^\s,;}]+)|)"
    R"(\beyJ[a-zA-Z0-9_-]+\.[a-zA-Z0-9_-]+\.[a-zA-Z0-9_-]+)";

// A compiled pattern. Matching is safe from any number of threads at once.
class Pattern;

// Each accessor compiles its pattern on first use; a thread that needs a
// pattern while another compiles it waits for that compilation.
const Pattern& url_pattern();
const Pattern& auth_scheme_pattern();
const Pattern& secret_pattern();

struct Match {
  std::size_t begin;
  std::size_t end;
  friend bool operator==(const Match&, const Match&) = default;
};

// The ICU form of a pattern: the same matches, with our word boundary and a
// faster key run.
std::string compiled_form(std::string_view source);

// Every match in `text` (valid UTF-8), left to right and without overlaps,
// as byte offsets. Allocates nothing when nothing matches.
std::vector<Match> find_matches(const Pattern& pattern, std::string_view text);

// `text` with every match replaced by what `replacement` gives for it; the
// text itself comes back untouched when nothing matches.
std::string replace_matches(const Pattern& pattern, std::string text,
                            const std::function<std::string(std::string_view)>& replacement);

}  // namespace corvane::logging
