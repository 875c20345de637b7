// The pieces of a record that need no pattern: time texts, the size bound,
// UTF-8 repair and the written form.

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>

#include "src/logging/compact_json.h"
#include "src/logging/timestamp.h"
#include "src/logging/truncate.h"
#include "src/logging/utf8.h"

namespace corvane::logging {
namespace {

struct TimeCase {
  std::int64_t seconds;
  std::uint32_t nanoseconds;
  const char* expected;
};

TEST(FormatTimestamp, WritesUtcWithMinimalFraction) {
  const TimeCase cases[] = {
      {0, 0, "1970-01-01T00:00:00Z"},
      {0, 500'000'000, "1970-01-01T00:00:00.5Z"},
      {0, 120, "1970-01-01T00:00:00.00000012Z"},
      {0, 999'999'999, "1970-01-01T00:00:00.999999999Z"},
      {0, 1, "1970-01-01T00:00:00.000000001Z"},
      {-1, 0, "1969-12-31T23:59:59Z"},
      {-86400, 250'000'000, "1969-12-31T00:00:00.25Z"},
      {951'782'400, 0, "2000-02-29T00:00:00Z"},
      {1'798'374'896, 0, "2026-12-27T12:34:56Z"},
      {253'402'300'799, 0, "9999-12-31T23:59:59Z"},
      {-62'167'219'200, 0, "0000-01-01T00:00:00Z"},
      {-62'162'121'600, 0, "0000-02-29T00:00:00Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_timestamp(c.seconds, c.nanoseconds), c.expected) << c.seconds;
  }
}

TEST(FormatTimestamp, YearsOutsideFourDigitsGiveEmptyText) {
  for (const std::int64_t seconds :
       {std::int64_t{253'402'300'800}, std::int64_t{-62'167'219'201}, INT64_MAX, INT64_MIN}) {
    EXPECT_EQ(format_timestamp(seconds, 5), "") << seconds;
  }
}

TEST(FormatTimestamp, NowIsTwentyToThirtyCharactersInUtc) {
  const std::string now = format_timestamp();
  EXPECT_GE(now.size(), 20u);
  EXPECT_LE(now.size(), 30u);
  EXPECT_EQ(now[10], 'T');
  EXPECT_EQ(now.back(), 'Z');
}

TEST(FormatTimestamp, NowFollowsTheClockFromSecondToSecond) {
  for (int n = 0; n < 4; ++n) {
    timespec before{};
    timespec after{};
    clock_gettime(CLOCK_REALTIME, &before);
    const std::string now = format_timestamp();
    clock_gettime(CLOCK_REALTIME, &after);
    if (before.tv_sec == after.tv_sec) {
      EXPECT_EQ(now.substr(0, 19), format_timestamp(before.tv_sec, 0).substr(0, 19));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
}

TEST(TruncateMessage, BoundIsInclusive) {
  const std::string exact(MAX_MESSAGE_BYTES, 'a');
  EXPECT_EQ(truncate_message(exact), exact);

  const std::string over(MAX_MESSAGE_BYTES + 1, 'a');
  const std::string cut = truncate_message(over);
  EXPECT_EQ(cut.size(), MAX_MESSAGE_BYTES);
  EXPECT_EQ(cut, std::string(16373, 'a') + "[truncated]");
}

TEST(TruncateMessage, CutsOnlyAtCharacterBoundaries) {
  struct Case {
    std::size_t prefix;  // ASCII bytes before the character
    std::string character;
    std::size_t kept;
  };
  const Case cases[] = {
      {16372, "\xE2\x82\xAC", 16372},      // three bytes from index 16372
      {16371, "\xE2\x82\xAC", 16371},      // three bytes from index 16371
      {16373, "\xE2\x82\xAC", 16373},      // begins right at the cut
      {16370, "\xF0\x9F\x98\x80", 16370},  // four bytes across the cut
      {16372, "\xC3\xA9", 16372},          // two bytes across the cut
  };
  for (const auto& c : cases) {
    std::string text(c.prefix, 'a');
    text += c.character;
    text += std::string(100, 'b');
    const std::string cut = truncate_message(std::string_view(text));
    EXPECT_EQ(cut.size(), c.kept + TRUNCATION_MARKER.size()) << c.prefix;
    EXPECT_EQ(cut.substr(0, c.kept), text.substr(0, c.kept));
    EXPECT_TRUE(cut.ends_with("[truncated]"));
    EXPECT_TRUE(is_valid_utf8(cut));
  }
}

TEST(ReplaceInvalidUtf8, ReplacesEachMaximalBadSubsequence) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xE2\x82\xAC \xF0\x9F\x98\x80 \xC3\xA9", "\xE2\x82\xAC \xF0\x9F\x98\x80 \xC3\xA9"},
      {"a\xFF"
       "b",
       "a" + fffd + "b"},
      {"cut \xE2\x82", "cut " + fffd},                  // truncated sequence: one
      {"\xE2\x82x", fffd + "x"},                        // interrupted sequence: one
      {"\xED\xA0\x80", fffd + fffd + fffd},             // surrogate
      {"\xC0\xAF", fffd + fffd},                        // overlong
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\x80\x80", fffd + fffd},                        // stray continuations
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(is_valid_utf8(input), input == expected) << input;
    EXPECT_EQ(replace_invalid_utf8(input), expected) << input;
  }
}

TEST(CompactJson, EscapesOnlyWhatJsonRequires) {
  const std::pair<std::string, std::string> cases[] = {
      {"\"", R"("\"")"},
      {"\\", R"("\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x0b\x1a\x1f", 5), R"("\u0000\u0001\u000b\u001a\u001f")"},
      {"a/b", R"("a/b")"},
      {"\x7f", "\"\x7f\""},
      {"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80\""},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(compact_json(nlohmann::json(text)), expected);
  }
}

TEST(CompactJson, WritesObjectsInByteOrderWithoutBlanks) {
  nlohmann::json context = nlohmann::json::object();
  for (const char* key : {"window", "page_id", "navigation_type", "online", "visibility",
                          "persisted", "Z", "\xC3\xA9"}) {
    context[key] = 1;
  }
  context["online"] = true;
  context["persisted"] = false;
  context["page_id"] = nullptr;
  context["window"] = nlohmann::json::array({-3, "x"});
  EXPECT_EQ(compact_json(context),
            "{\"Z\":1,\"navigation_type\":1,\"online\":true,\"page_id\":null,\"persisted\":false,"
            "\"visibility\":1,\"window\":[-3,\"x\"],\"\xC3\xA9\":1}");
}

// On valid text the written form is the library's compact dump.
TEST(CompactJson, AgreesWithTheLibrarysCompactDump) {
  std::string every_ascii;
  for (int c = 0; c < 0x80; ++c) {
    every_ascii += static_cast<char>(c);
  }
  const nlohmann::json values[] = {
      nullptr,
      true,
      false,
      0,
      -9223372036854775807LL - 1,
      18446744073709551615ULL,
      every_ascii,
      "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
      nlohmann::json::array(),
      nlohmann::json::object(),
      {{"b", {1, "two", nullptr, {{"z", false}, {"a", nlohmann::json::array({-1})}}}}, {"a", ""}},
  };
  for (const auto& value : values) {
    EXPECT_EQ(compact_json(value), value.dump());
  }
}

TEST(CompactJson, NeverThrowsOnInvalidUtf8) {
  const nlohmann::json value = {{"k\xFF", "v\xC3"}};
  EXPECT_EQ(compact_json(value), "{\"k\xEF\xBF\xBD\":\"v\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace corvane::logging
