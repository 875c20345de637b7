#include "platform/url/url.h"
#include "src/logging/pattern_prefilter.h"
#include "src/logging/record.h"

namespace corvane::logging {

std::string stripped_url(std::string_view matched) {
  // Only the user information of a match can hold these (see URL_PATTERN).
  // They may belong to a password, or end the URL in front of unrelated text
  // up to a later "@" ("https://a.example","b@c.example"): which host was
  // meant cannot be told, so none is written.
  if (matched.find_first_of("\"'<>") != std::string_view::npos) {
    return std::string(REDACTED_URL);
  }
  auto parsed = url::parse(matched);
  if (!parsed) {
    return std::string(REDACTED_URL);
  }
  parsed->clear_username();
  parsed->clear_password();
  parsed->clear_query();
  parsed->clear_fragment();
  return std::string(parsed->href());
}

std::string rewrite_urls(std::string text) {
  const Pattern& pattern = url_pattern();
  if (!may_match_url(text)) {
    return text;
  }
  Pattern::Scratch scratch(pattern, text);
  return replace_matches(std::move(text), searching(pattern, scratch), stripped_url);
}

}  // namespace corvane::logging
