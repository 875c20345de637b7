// The patterns as matched (prefilter, then the compiled form) find exactly
// what the plain patterns find, on random texts built from the pieces that
// matter: key words, case variants that fold into them, separators, quotes,
// Unicode spaces, word characters and format characters.

#include <gtest/gtest.h>
#include <unicode/regex.h>
#include <unicode/utext.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "src/logging/patterns.h"

namespace corvane::logging {
namespace {

// The source with only the word boundary rewritten, matched without any
// prefilter.
class ReferencePattern {
 public:
  explicit ReferencePattern(std::string_view source) {
    std::string plain = compiled_form(source);
    for (std::size_t at; (at = plain.find("(?<![a-z_-])")) != std::string::npos;) {
      plain.erase(at, 12);
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    pattern_.reset(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(plain), 0, where, status));
    matcher_.reset(pattern_->matcher(status));
  }

  std::vector<Match> matches(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    UText input = UTEXT_INITIALIZER;
    utext_openUTF8(&input, text.data(), static_cast<int64_t>(text.size()), &status);
    matcher_->reset(&input);
    std::vector<Match> found;
    while (matcher_->find(status)) {
      found.push_back({static_cast<std::size_t>(matcher_->start64(status)),
                       static_cast<std::size_t>(matcher_->end64(status))});
    }
    utext_close(&input);
    return found;
  }

 private:
  std::unique_ptr<icu::RegexPattern> pattern_;
  std::unique_ptr<icu::RegexMatcher> matcher_;
};

TEST(PatternEquivalence, MatchesTheReferenceOnRandomTexts) {
  const std::vector<std::string> pieces = {
      "token",
      "Token",
      "to\xE2\x84\xAA"
      "en",
      "pa\xC3\x9Fword",
      "PASSWORD",
      "secret",
      "credential",
      "api",
      "_",
      "-",
      "key",
      "KEY",
      "authorization",
      "Cookie",
      "bearer",
      "BASIC",
      "ba\xC5\xBF"
      "ic",
      "eyJ",
      "EYJ",
      ".",
      ":",
      "=",
      "\"",
      "'",
      " ",
      "\t",
      "\xC2\xA0",
      ",",
      ";",
      "}",
      "a",
      "Z",
      "9",
      "\xC3\xA9",
      "\xC2\xAD",
      "\xCC\x81",
      "x",
      "/",
      "+",
      "http://",
      "https://",
      "HTTPS://",
      "<",
      "\xE2\x80\x8D",
      "\xEF\xAC\x86",  // st ligature
      "\xC7\xB0",      // j with caron: folds to j and a mark
  };
  struct Source {
    std::string_view text;
    const Pattern& pattern;
    ReferencePattern reference;
  };
  Source sources[] = {
      {URL_PATTERN, url_pattern(), ReferencePattern(URL_PATTERN)},
      {AUTH_SCHEME_PATTERN, auth_scheme_pattern(), ReferencePattern(AUTH_SCHEME_PATTERN)},
      {SECRET_PATTERN, secret_pattern(), ReferencePattern(SECRET_PATTERN)}};
  std::mt19937 random(20261221);
  std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 16);
  std::size_t with_matches = 0;
  for (int round = 0; round < 8000; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) {
      text += pieces[piece(random)];
    }
    for (auto& source : sources) {
      const auto expected = source.reference.matches(text);
      with_matches += expected.empty() ? 0 : 1;
      ASSERT_TRUE(find_matches(source.pattern, text) == expected) << source.text << " on " << text;
    }
  }
  // The texts must exercise matches, not only their absence.
  EXPECT_GT(with_matches, 2000u);
}

}  // namespace
}  // namespace corvane::logging
