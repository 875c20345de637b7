#pragma once

// The two regular expressions of the message pipeline, compiled once per
// process with PCRE2 (JIT, Unicode, caseless) and matched on valid UTF-8.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/logging/match_scan.h"
#include "src/logging/pcre2_handles.h"

namespace corvane::logging {

// An http(s) URL in any case, up to whitespace, "<", ">" or a quotation mark;
// a quotation mark or angle bracket before the authority's "@" is taken into
// the user information, which must not stay behind when the URL is rewritten
// (such a match is written as "[redacted URL]").
inline constexpr std::string_view URL_PATTERN = R"((?i)https?://(?:[^\s/\\?#]*@)?[^\s<>"']+)";

// Credentials, in this order of preference: a scheme word and its credential;
// a key ending in a key word, or an API key, and its value; an Authorization
// value (a scheme and its credential, which after "token" may stand on the
// next line, as after the other scheme words); a Cookie value (its list of
// pairs); a three-part token. Each value is a group: it is where the search
// looks again, since a value can itself be the key or scheme of a credential.
// A double-quoted value runs to the first quotation mark that no backslash
// escapes, as in JSON. Quoted values and the pairs of a Cookie list are
// possessive: each can be read only one way, so giving back cannot change a
// match, and without backtracking state a long value fits the JIT's stack.
inline constexpr std::string_view SECRET_PATTERN =
    R"((?i)(?:bearer|basic)\s+([a-z0-9_+./=-]+)|)"
    R"((?:[a-z_-]*(?:token|password|secret|credential)|api[_-]?key))"
    R"(["']?\s*[:=]\s*("(?:[^"\\]++|\\(?s:.))*+"|'[^']*'|[^\s,;}]+)|)"
    R"(authorization["']?\s*[:=]\s*("(?:[^"\\]++|\\(?s:.))*+"|'[^']*'|token\s+[^\s,;}]+|)"
    R"([^\s,;}]+(?:[\t\p{Zs}]+[^\s,;}]+)?)|)"
    R"(cookie["']?\s*[:=]\s*((?:"(?:[^"\\]++|\\(?s:.))*+"|'[^']*'|[^\s,;}]+))"
    R"((?:\s*+[,;]\s*+[^\s,;}=]++=[^\s,;}]*+)*+)|)"
    R"(\beyJ[a-zA-Z0-9_-]+\.[a-zA-Z0-9_-]+\.[a-zA-Z0-9_-]+)";

// Where in a text the matches of a pattern can start, in increasing order;
// none when it cannot tell.
using MatchStarts = std::optional<std::vector<std::size_t>> (*)(std::string_view text);

// A compiled pattern. Searching is safe from any number of threads at once,
// each with its own Scratch.
class Pattern {
 public:
  // Match state for the searches of one text, one at a time.
  class Scratch {
   public:
    Scratch(const Pattern& pattern, std::string_view text);

   private:
    friend class Pattern;
    Pcre2MatchData data_;
    std::optional<std::vector<std::size_t>> starts_;
  };

  // Compiles the PCRE2 form of `source`; the error is PCRE2's code. With
  // `starts`, a search tries the pattern only where those say a match can
  // start, instead of at every position.
  static std::expected<Pattern, EngineError> compile(std::string_view source,
                                                     MatchStarts starts = nullptr);

  // The leftmost match in `text` (valid UTF-8, the text of `scratch`) at or
  // after `from`; `resume` is the start of the first group that took part,
  // or the match's end.
  SearchResult search(std::string_view text, std::size_t from, Scratch& scratch) const;

 private:
  Pattern(Pcre2Code code, Pcre2Code anchored, MatchStarts starts)
      : code_(std::move(code)), anchored_(std::move(anchored)), starts_(starts) {}
  SearchResult match(const pcre2_code* code, std::string_view text, std::size_t from,
                     pcre2_match_data* data) const;

  Pcre2Code code_;
  Pcre2Code anchored_;  // with `starts_`: the pattern matched only at its start offset
  MatchStarts starts_;
};

// Each accessor compiles its pattern on first use; a thread that needs a
// pattern while another compiles it waits for that compilation.
const Pattern& url_pattern();
const Pattern& secret_pattern();

// The search of `pattern` with `scratch`, in the form the scans take.
Search searching(const Pattern& pattern, Pattern::Scratch& scratch);

}  // namespace corvane::logging
