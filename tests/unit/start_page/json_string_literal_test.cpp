#include "src/start_page/json_string_literal.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::start_page {
namespace {

struct LiteralCase {
  std::string text;
  std::string literal;
};

class JsonStringLiteralTest : public testing::TestWithParam<LiteralCase> {};

TEST_P(JsonStringLiteralTest, WritesTheTextAsAJsonString) {
  EXPECT_EQ(json_string_literal(GetParam().text), GetParam().literal);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStringLiteralTest,
    testing::Values(LiteralCase{"https://app.corvane.com/", "\"https://app.corvane.com/\""},
                    LiteralCase{"", "\"\""},
                    LiteralCase{"https://h/?a=\\b", "\"https://h/?a=\\\\b\""},
                    LiteralCase{"say \"hi\"", "\"say \\\"hi\\\"\""},
                    LiteralCase{"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
                    LiteralCase{std::string("\x00\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
                    LiteralCase{"\x7f", "\"\x7f\""},
                    LiteralCase{"a/b</script>", "\"a/b</script>\""},
                    LiteralCase{"caf\xc3\xa9 \xe2\x80\xa8", "\"caf\xc3\xa9 \xe2\x80\xa8\""}));

}  // namespace
}  // namespace corvane::start_page
