#include "framework/command_args.h"

#include <gtest/gtest.h>

#include <string>

namespace sash::detail {
namespace {

std::string nested(std::size_t depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

TEST(CommandArgs, NestingCountsBracketsOutsideStringsOnly) {
  struct Case {
    std::string text;
    std::size_t limit;
    bool deeper;
  };
  const Case cases[] = {
      {"{}", 0, true},
      {"{}", 1, false},
      {R"({"a":[{"b":[1]}]})", 4, false},
      {R"({"a":[{"b":[1]}]})", 3, true},
      // Siblings do not add up.
      {"[[],[],[],[]]", 2, false},
      // Brackets in strings, after escaped quotes and backslashes, are text.
      {R"(["[[[[", "{{{{"])", 1, false},
      {R"(["\"[[[[", 1])", 1, false},
      {R"(["\\", [[1]]])", 2, true},
      // Unbalanced closers cannot hide openers that follow.
      {"]]]]]][[[", 2, true},
      {"", 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nests_deeper_than(c.text, c.limit), c.deeper) << c.text << " limit " << c.limit;
  }
}

TEST(CommandArgs, LimitsHoldBeforeAnyParsing) {
  // A JSON string of exactly the limit. Built by appending: g++ 12 at -O3 warns
  // (-Wrestrict) on a literal + std::string&& that it inlines.
  const std::string at_size = std::string("\"").append(kMaxArgsBytes - 2, 'x') + "\"";
  struct Case {
    std::string text;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {R"({"record":{"a":[1,2]}})", ""},
      {nested(kMaxArgsDepth), ""},
      {nested(kMaxArgsDepth + 1), "the arguments nest deeper than 64 levels"},
      // Far too deep for the stack of a recursive parser, refused by the scan.
      {std::string("{\"record\":").append(nested(300000)) + "}",
       "the arguments nest deeper than 64 levels"},
      {std::string("[").append(nested(300000)), "the arguments nest deeper than 64 levels"},
      {at_size, ""},
      {at_size + " ", "the arguments are larger than 1048576 bytes"},
      {"not json", "the arguments are not JSON"},
      {"{\"a\":1", "the arguments are not JSON"},
      {"", "the arguments are not JSON"},
      {"\"\xff\"", "the arguments are not JSON"},
      // Any JSON value: the handler's argument lookup says what it needs.
      {"5", ""},
  };
  for (const Case& c : cases) {
    Result<nlohmann::json> args = parse_command_args(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(args.has_value()) << c.text.substr(0, 80) << ": " << args.error().message;
    } else {
      ASSERT_FALSE(args.has_value()) << c.text.substr(0, 80);
      EXPECT_EQ(args.error().message, c.error) << c.text.substr(0, 80);
    }
  }
}

TEST(CommandArgs, ATextThePageKeptCountsAsOverTheSizeLimit) {
  Result<nlohmann::json> args = parse_command_args(std::nullopt);
  ASSERT_FALSE(args.has_value());
  EXPECT_EQ(args.error().message, "the arguments are larger than 1048576 bytes");
}

}  // namespace
}  // namespace sash::detail
