// The scans fail closed: when the engine reports an error, what it did not
// search is redacted, never passed on.

#include "src/logging/match_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/logging/patterns.h"
#include "src/logging/pcre2_handles.h"
#include "src/logging/record.h"

namespace corvane::logging {
namespace {

// Answers the searches from a list, then fails.
Search scripted(std::vector<Match> matches) {
  auto next = std::make_shared<std::size_t>(0);
  return [matches, next](std::string_view, std::size_t) -> SearchResult {
    if (*next == matches.size()) {
      return std::unexpected(EngineError{-1});
    }
    return matches[(*next)++];
  };
}

std::string url(std::string_view) {
  return "<url>";
}

TEST(MatchScan, EngineErrorRedactsTheUnsearchedRest) {
  struct Case {
    const char* name;
    std::vector<Match> matches;
    std::string replaced;
    std::string redacted;
  };
  const std::string text = "abc defgh ijk";
  const Case cases[] = {
      {"at the first search", {}, "[redacted]", "[redacted]"},
      {"after a match", {{4, 9, 9}}, "abc <url>[redacted]", "abc [redacted][redacted]"},
      // The credential scan searches again from inside its last match; the
      // rest merges with it.
      {"inside a match", {{4, 9, 6}}, "abc <url>[redacted]", "abc [redacted]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replace_matches(text, scripted(c.matches), url), c.replaced) << c.name;
    EXPECT_EQ(redact_overlapping(text, scripted(c.matches)), c.redacted) << c.name;
  }
}

TEST(MatchScan, OverlappingMatchesMakeOneStretch) {
  const std::string text = "0123456789";
  const auto found = [](std::vector<Match> matches) {
    matches.push_back({});
    auto next = std::make_shared<std::size_t>(0);
    return Search([matches, next](std::string_view, std::size_t) -> SearchResult {
      const Match match = matches[(*next)++];
      if (match == Match{}) {
        return std::nullopt;
      }
      return match;
    });
  };
  EXPECT_EQ(redact_overlapping(text, found({{1, 4, 2}, {2, 6, 6}})), "0[redacted]6789");
  EXPECT_EQ(redact_overlapping(text, found({{1, 6, 2}, {2, 4, 4}})), "0[redacted]6789");
  // Touching matches stay two, as two matches side by side always were.
  EXPECT_EQ(redact_overlapping(text, found({{1, 4, 2}, {4, 6, 6}})), "0[redacted][redacted]6789");
}

// Values that hold keys whose values hold keys, and so on: a few are followed
// exactly, many redact the rest of the text instead of costing a scan of the
// value each.
TEST(MatchScan, DeeplyNestedValuesRedactTheRest) {
  const auto nested = [](int keys) {
    std::string text = "password=";
    for (int n = 0; n < keys; ++n) {
      text += "token=";
    }
    return text + "x after";
  };
  EXPECT_EQ(scrub_message(nested(3)), "[redacted] after");
  EXPECT_EQ(scrub_message(nested(8)), "[redacted] after");
  EXPECT_EQ(scrub_message(nested(9)), "[redacted]");
  EXPECT_EQ(scrub_message(nested(2700)), "[redacted]");
}

// A real engine error: PCRE2 gives up on a pattern that backtracks beyond its
// match limit.
TEST(MatchScan, Pcre2ErrorRedactsTheRest) {
  const auto pattern = Pattern::compile("x|(a+)+$");
  ASSERT_TRUE(pattern.has_value());
  const std::string text = "keep x " + std::string(40, 'a') + "!";
  Pattern::Scratch scratch(*pattern, text);
  EXPECT_FALSE(pattern->search(text, 6, scratch).has_value());
  EXPECT_EQ(redact_overlapping(text, searching(*pattern, scratch)), "keep [redacted][redacted]");
  EXPECT_EQ(replace_matches(text, searching(*pattern, scratch), url), "keep <url>[redacted]");
}

// Long values take the precise path, not the fail-closed one: the engine's
// stack holds whatever a 16 KiB message asks of it.
TEST(MatchScan, LongValuesAreRedactedExactly) {
  std::string cookies = "Cookie: a=1";
  while (cookies.size() < MAX_MESSAGE_BYTES - 20) {
    cookies += "; b=2";
  }
  const std::string quoted = "x password=\"" + std::string(16000, 'q') + "\" y";
  const std::string run = "x token=" + std::string(16000, 'r') + " y";
  const std::string url = "x https://" + std::string(16000, 'u') + "@h.example/ y";
  EXPECT_EQ(scrub_message(cookies + " end"), "[redacted] end");
  EXPECT_EQ(scrub_message(quoted), "x [redacted] y");
  EXPECT_EQ(scrub_message(run), "x [redacted] y");
  EXPECT_EQ(scrub_message(url), "x https://h.example/ y");
}

// Long values fit the JIT's machine stack: their repetitions leave no
// backtracking state behind, so the interpreter is never needed for them.
TEST(MatchScan, LongValuesFitTheJitStack) {
  std::string cookies = "Cookie: a=1";
  while (cookies.size() < MAX_MESSAGE_BYTES - 20) {
    cookies += "; b=2";
  }
  int error = 0;
  PCRE2_SIZE where = 0;
  const Pcre2Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(SECRET_PATTERN.data()),
                                     SECRET_PATTERN.size(), PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS,
                                     &error, &where, nullptr));
  ASSERT_TRUE(code);
  ASSERT_EQ(pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE), 0);
  const Pcre2MatchData data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
  std::string quoted = "password=\"";
  while (quoted.size() < MAX_MESSAGE_BYTES - 20) {
    quoted += "a\\\"";
  }
  quoted += '"';
  for (const std::string& value : {cookies, quoted}) {
    const int found = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(value.data()),
                                  value.size(), 0, 0, data.get(), nullptr);
    ASSERT_GT(found, 0) << value.substr(0, 20);
    EXPECT_EQ(pcre2_get_ovector_pointer(data.get())[1], value.size()) << value.substr(0, 20);
  }
}

}  // namespace
}  // namespace corvane::logging
