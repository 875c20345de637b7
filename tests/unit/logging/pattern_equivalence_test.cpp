// PCRE2, as the pipeline runs it (prefilter, then the compiled form), finds
// exactly what ICU's engine finds for the plain patterns under the matching
// rules the log relies on (Unicode White_Space, Unicode word boundaries,
// simple case folding), on random texts built from the pieces that matter:
// key words, case variants that fold into them, separators, quotes, Unicode
// spaces, word characters and format characters.

#include <gtest/gtest.h>
#include <unicode/regex.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "src/logging/pattern_prefilter.h"
#include "src/logging/patterns.h"

namespace corvane::logging {
namespace {

// ICU's \s is White_Space already; its \b skips format characters and
// grapheme extenders, so the oracle spells the plain transition out.
std::string oracle_form(std::string_view source) {
  const std::string w = R"([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}])";
  const std::string boundary = "(?:(?<=" + w + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
  std::string form(source);
  for (std::size_t at; (at = form.find("\\b")) != std::string::npos;) {
    form.replace(at, 2, boundary);
  }
  return form;
}

class IcuOracle {
 public:
  explicit IcuOracle(std::string_view source) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(oracle_form(source)), 0,
                                              where, status));
    EXPECT_TRUE(U_SUCCESS(status)) << source;
    matcher_.reset(pattern_->matcher(status));
  }

  std::optional<Match> search(const std::string& text, std::size_t from) {
    UErrorCode status = U_ZERO_ERROR;
    UText input = UTEXT_INITIALIZER;
    utext_openUTF8(&input, text.data(), static_cast<int64_t>(text.size()), &status);
    matcher_->reset(&input);
    std::optional<Match> found;
    if (matcher_->find(static_cast<int64_t>(from), status)) {
      const auto end = static_cast<std::size_t>(matcher_->end64(status));
      found = Match{static_cast<std::size_t>(matcher_->start64(status)), end, end};
      for (int group = 1; group <= matcher_->groupCount(); ++group) {
        if (matcher_->start64(group, status) >= 0) {
          found->resume = static_cast<std::size_t>(matcher_->start64(group, status));
          break;
        }
      }
    }
    utext_close(&input);
    EXPECT_TRUE(U_SUCCESS(status));
    return found;
  }

 private:
  std::unique_ptr<icu::RegexPattern> pattern_;
  std::unique_ptr<icu::RegexMatcher> matcher_;
};

std::optional<Match> pcre2_search(const Pattern& pattern, const std::string& text,
                                  std::size_t from) {
  Pattern::Scratch scratch(pattern, text);
  const SearchResult found = pattern.search(text, from, scratch);
  EXPECT_TRUE(found.has_value());
  return found.value_or(std::nullopt);
}

TEST(PatternEquivalence, MatchesIcuOnRandomTexts) {
  const std::vector<std::string> pieces = {
      "token",
      "Token",
      "to\xE2\x84\xAA"
      "en",  // Kelvin sign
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
      "ic",  // long s
      "eyJ",
      "EYJ",
      ".",
      ":",
      "=",
      "\"",
      "'",
      " ",
      "\t",
      "\n",
      "\xC2\xA0",      // no-break space
      "\xC2\x85",      // next line
      "\xE1\xA0\x8E",  // Mongolian vowel separator: no White_Space
      "\xE3\x80\x80",  // ideographic space
      "\xE2\x80\xA8",  // line separator
      "\xE2\x80\xA9",  // paragraph separator
      "\r",
      ",",
      ";",
      "}",
      "@",
      "?",
      "#",
      "\\",
      "a",
      "Z",
      "9",
      "\xC3\xA9",
      "\xC2\xAD",
      "\xCC\x81",
      "\xD9\xA1",  // Arabic-Indic digit one
      "x",
      "/",
      "+",
      "http://",
      "https://",
      "HTTPS://",
      "Http\xC5\xBF://",
      "<",
      "\xE2\x80\x8D",
      "\xEF\xAC\x86",  // st ligature
      "\xC7\xB0",      // j with caron: folds to j and a mark
  };
  // Each search starts where the scan of that pattern starts one: the URL
  // scan goes on at a match's end, the credential scan at its value.
  struct Source {
    std::string_view text;
    const Pattern& pattern;
    bool (*may_match)(std::string_view);
    std::size_t Match::*next;
    IcuOracle oracle;
  };
  Source sources[] = {
      {URL_PATTERN, url_pattern(), may_match_url, &Match::end, IcuOracle(URL_PATTERN)},
      {SECRET_PATTERN, secret_pattern(),
       [](std::string_view text) { return scan_literals(text).may_match_secret(); }, &Match::resume,
       IcuOracle(SECRET_PATTERN)}};
  // ASCII texts take the search that tries only where the literals say a
  // match can start; the others the plain search.
  std::vector<std::string> ascii_pieces;
  for (const auto& piece : pieces) {
    if (std::all_of(piece.begin(), piece.end(), [](char c) { return c >= 0; })) {
      ascii_pieces.push_back(piece);
    }
  }
  std::mt19937 random(20261221);
  std::uniform_int_distribution<int> length(1, 16);
  std::size_t with_matches = 0;
  for (int round = 0; round < 8000; ++round) {
    const auto& from_pieces = round % 2 ? pieces : ascii_pieces;
    std::uniform_int_distribution<std::size_t> piece(0, from_pieces.size() - 1);
    std::string text;
    for (int n = length(random); n > 0; --n) {
      text += from_pieces[piece(random)];
    }
    for (auto& source : sources) {
      const bool may_match = source.may_match(text);
      for (std::size_t from = 0; from < text.size();) {
        const auto expected = source.oracle.search(text, from);
        with_matches += expected && from == 0 ? 1 : 0;
        ASSERT_FALSE(expected && !may_match) << source.text << " on " << text;
        ASSERT_EQ(pcre2_search(source.pattern, text, from), expected)
            << source.text << " on " << text << " from " << from;
        if (!expected) {
          break;
        }
        from = (*expected).*source.next;
      }
    }
  }
  // The texts must exercise matches, not only their absence.
  EXPECT_GT(with_matches, 2000u);
}

// ICU folds a pattern's literal strings fully, so that its "password" also
// takes a sharp s for "ss"; the log's rules are simple folding, as PCRE2's.
TEST(PatternEquivalence, SharpSIsNoDoubleS) {
  const std::string text = "pa\xC3\x9Fword=abc";
  IcuOracle oracle(SECRET_PATTERN);
  EXPECT_TRUE(oracle.search(text, 0).has_value());
  EXPECT_EQ(pcre2_search(secret_pattern(), text, 0), std::nullopt);
}

}  // namespace
}  // namespace corvane::logging
