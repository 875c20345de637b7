/*
 * Checks the text form of the saved windows: what serialize_state writes, parse_state reads back
 * as an equal map, and damaged text gives an error with a description. The damaged texts run as
 * one parameterized test, so each passes or fails under its own name.
 */
#include <gtest/gtest.h>

#include "framework/plugins/window_state/state_file.h"

namespace sash::plugins::window_state {
namespace {

TEST(WindowStateFile, RoundTripsEveryKindAndPartialEntries) {
  StateMap windows;
  windows["main"] = SavedWindow{Size{1440, 960}, Point{-20, 35}, true, true, false, false};
  windows["window-1"] = SavedWindow{Size{900, 640}, std::nullopt, false, true, true, true};
  // An entry with no field set must come back as an entry, not drop out of the map.
  windows["empty"] = SavedWindow{};

  auto parsed = parse_state(serialize_state(windows));

  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(*parsed, windows);
}

TEST(WindowStateFile, AcceptsAnEmptyObject) {
  // An object without members is a valid state holding no windows, unlike the empty text in the
  // damaged cases.
  auto parsed = parse_state("{}");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->empty());
}

struct DamagedCase {
  const char* name;
  const char* text;
};

// GoogleTest finds this by argument-dependent lookup; without it, a failure would print the raw
// bytes of the struct.
void PrintTo(const DamagedCase& damaged, std::ostream* out) {
  *out << damaged.name;
}

class WindowStateFileDamaged : public testing::TestWithParam<DamagedCase> {};

TEST_P(WindowStateFileDamaged, IsRejectedWithADescription) {
  auto parsed = parse_state(GetParam().text);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_FALSE(parsed.error().empty());
}

// Width and height, like x and y, are accepted only as a pair. The large values test ranges:
// 99999999999 does not fit in 32 bits, and 18446744073709551615 is 2^64 - 1, which would turn into
// -1 if it were converted to a signed number unchecked. The names become part of the test names,
// so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowStateFileDamaged,
    testing::Values(DamagedCase{"Empty", ""}, DamagedCase{"Truncated", R"({"main": {"width": 8)"},
                    DamagedCase{"NotAnObject", "[1, 2]"},
                    DamagedCase{"EntryNotAnObject", R"({"main": 3})"},
                    DamagedCase{"WidthNotAnInteger", R"({"main": {"width": "1", "height": 2}})"},
                    DamagedCase{"FractionalWidth", R"({"main": {"width": 1.5, "height": 2}})"},
                    DamagedCase{"ZeroHeight", R"({"main": {"width": 100, "height": 0}})"},
                    DamagedCase{"HugeWidth", R"({"main": {"width": 99999999999, "height": 5}})"},
                    DamagedCase{"XPastTheSignedRange",
                                R"({"main": {"x": 18446744073709551615, "y": 0}})"},
                    DamagedCase{"WidthWithoutHeight", R"({"main": {"width": 100}})"},
                    DamagedCase{"XWithoutY", R"({"main": {"x": 100}})"},
                    DamagedCase{"FlagNotABoolean", R"({"main": {"maximized": 1}})"},
                    DamagedCase{"BinaryGarbage", "\x01\xff\xfe{"}),
    [](const testing::TestParamInfo<DamagedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace sash::plugins::window_state
