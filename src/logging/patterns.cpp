#include "src/logging/patterns.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <memory>
#include <string>

namespace corvane::logging {
namespace {

// ICU's own \b skips format characters and grapheme extenders when it looks
// at the neighbours, so "x\u00ADeyJ..." would count as inside a word. Our
// boundary is the plain transition between a word character (alphabetic, mark,
// decimal digit, connector punctuation, join control) and anything else.
constexpr std::string_view kWordClass = R"([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}])";

std::string with_plain_word_boundaries(std::string_view source) {
  const std::string w(kWordClass);
  const std::string boundary = "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
  std::string out;
  out.reserve(source.size() + 2 * boundary.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\\' && i + 1 < source.size()) {
      if (source[i + 1] == 'b') {
        out += boundary;
      } else {
        out.append(source.substr(i, 2));
      }
      ++i;
    } else {
      out += source[i];
    }
  }
  return out;
}

}  // namespace

class Pattern {
 public:
  Pattern(std::string_view source, int slot) : slot_(slot) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const std::string compiled = with_plain_word_boundaries(source);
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

 private:
  int slot_;
  std::unique_ptr<icu::RegexPattern> compiled_;
};

namespace {

// Never destroyed: threads may still match while the process exits.
const Pattern& make_pattern(std::string_view source, int slot) {
  return *new Pattern(source, slot);
}

}  // namespace

const Pattern& url_pattern() {
  static const Pattern& pattern = make_pattern(URL_PATTERN, 0);
  return pattern;
}

const Pattern& auth_scheme_pattern() {
  static const Pattern& pattern = make_pattern(AUTH_SCHEME_PATTERN, 1);
  return pattern;
}

const Pattern& secret_pattern() {
  static const Pattern& pattern = make_pattern(SECRET_PATTERN, 2);
  return pattern;
}

std::vector<Match> find_matches(const Pattern& pattern, std::string_view text) {
  std::vector<Match> matches;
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

}  // namespace corvane::logging
