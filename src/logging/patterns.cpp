#include "src/logging/patterns.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "src/logging/pattern_prefilter.h"

namespace corvane::logging {
namespace {

constexpr std::string_view kWordClass = R"([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}])";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string compiled_form(std::string_view source) {
  std::string compiled;
  compiled.reserve(source.size() * 2);
  // ICU's own \b skips format characters and grapheme extenders when it
  // looks at the neighbours, so "x\u00ADeyJ..." would count as inside a word.
  // Ours is the plain transition between a word character (alphabetic, mark,
  // decimal digit, connector punctuation, join control) and anything else.
  const std::string w(kWordClass);
  const std::string boundary = "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\\' && i + 1 < source.size()) {
      if (source[i + 1] == 'b') {
        compiled += boundary;
      } else {
        compiled.append(source.substr(i, 2));
      }
      ++i;
    } else {
      compiled += source[i];
    }
  }
  // A key run that matches from inside a run of key characters also matches
  // from the run's start, which the scan reaches first; every match of the
  // key run ends before a character that is not a key character. So trying it
  // only at run starts finds the same matches, without ICU re-scanning the
  // run from each of its positions.
  replace_all(compiled, "(?:[a-z_-]*", "(?:(?<![a-z_-])[a-z_-]*");
  return compiled;
}

class Pattern {
 public:
  Pattern(std::string_view source, int slot, bool (*may_match)(std::string_view))
      : slot_(slot), may_match_(may_match) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const std::string compiled = compiled_form(source);
    compiled_.reset(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(compiled), 0, where, status));
    if (U_FAILURE(status)) {
      // The patterns are fixed texts; only a broken build can get here.
      std::abort();
    }
  }

  // Each thread keeps one matcher per pattern: a matcher holds match state,
  // the compiled pattern itself is only read.
  icu::RegexMatcher& thread_matcher() const {
    thread_local std::unique_ptr<icu::RegexMatcher> matchers[3];
    auto& matcher = matchers[slot_];
    if (!matcher) {
      UErrorCode status = U_ZERO_ERROR;
      matcher.reset(compiled_->matcher(status));
      if (U_FAILURE(status)) {
        std::abort();
      }
    }
    return *matcher;
  }

  bool may_match(std::string_view text) const { return may_match_(text); }

 private:
  int slot_;
  bool (*may_match_)(std::string_view);
  std::unique_ptr<icu::RegexPattern> compiled_;
};

namespace {

// Never destroyed: threads may still match while the process exits.
const Pattern& make_pattern(std::string_view source, int slot,
                            bool (*may_match)(std::string_view)) {
  return *new Pattern(source, slot, may_match);
}

}  // namespace

const Pattern& url_pattern() {
  static const Pattern& pattern = make_pattern(URL_PATTERN, 0, may_match_url);
  return pattern;
}

const Pattern& auth_scheme_pattern() {
  static const Pattern& pattern = make_pattern(AUTH_SCHEME_PATTERN, 1, may_match_auth_scheme);
  return pattern;
}

const Pattern& secret_pattern() {
  static const Pattern& pattern = make_pattern(SECRET_PATTERN, 2, may_match_secret);
  return pattern;
}

std::vector<Match> find_matches(const Pattern& pattern, std::string_view text) {
  std::vector<Match> matches;
  if (!pattern.may_match(text)) {
    return matches;
  }
  UErrorCode status = U_ZERO_ERROR;
  UText input = UTEXT_INITIALIZER;
  utext_openUTF8(&input, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status)) {
    return matches;
  }
  icu::RegexMatcher& matcher = pattern.thread_matcher();
  matcher.reset(&input);
  while (matcher.find(status) && U_SUCCESS(status)) {
    const auto begin = matcher.start64(status);
    const auto end = matcher.end64(status);
    if (U_FAILURE(status)) {
      break;
    }
    matches.push_back({static_cast<std::size_t>(begin), static_cast<std::size_t>(end)});
  }
  utext_close(&input);
  return matches;
}

std::string replace_matches(const Pattern& pattern, std::string text,
                            const std::function<std::string(std::string_view)>& replacement) {
  const std::vector<Match> matches = find_matches(pattern, text);
  if (matches.empty()) {
    return text;
  }
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const Match& match : matches) {
    out.append(text, copied, match.begin - copied);
    out.append(replacement(std::string_view(text).substr(match.begin, match.end - match.begin)));
    copied = match.end;
  }
  out.append(text, copied);
  return out;
}

}  // namespace corvane::logging
