#include "platform/url/url.h"
#include "src/logging/record.h"

namespace corvane::logging {
namespace {

// Scheme, host, port and path only: user name, password, query and fragment
// are where credentials and personal data travel.
std::string stripped_url(std::string_view matched) {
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

}  // namespace

std::string rewrite_urls(std::string text) {
  const std::vector<Match> matches = find_matches(url_pattern(), text);
  if (matches.empty()) {
    return text;
  }
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const Match& match : matches) {
    out.append(text, copied, match.begin - copied);
    out.append(stripped_url(std::string_view(text).substr(match.begin, match.end - match.begin)));
    copied = match.end;
  }
  out.append(text, copied);
  return out;
}

}  // namespace corvane::logging
