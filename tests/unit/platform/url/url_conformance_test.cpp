// The parser against the shared URL test data: every entry must pass.

#include <gtest/gtest.h>

#include <string>

#include "platform/url/url.h"
#include "tests/unit/platform/url/wpt_data.h"

namespace {

using nlohmann::json;

// What the web's URL object would report for each attribute.
json attributes(const url::Url& parsed) {
  const std::string port = parsed.port() ? std::to_string(*parsed.port()) : "";
  const auto query = parsed.query();
  const auto fragment = parsed.fragment();
  return {
      {"href", parsed.href()},
      {"origin", parsed.origin().ascii_serialization()},
      {"protocol", std::string(parsed.scheme()) + ":"},
      {"username", parsed.username()},
      {"password", parsed.password()},
      {"host", std::string(parsed.host()) + (port.empty() ? "" : ":" + port)},
      {"hostname", parsed.host()},
      {"port", port},
      {"pathname", parsed.path()},
      {"search", query && !query->empty() ? "?" + std::string(*query) : ""},
      {"hash", fragment && !fragment->empty() ? "#" + std::string(*fragment) : ""},
  };
}

std::string describe_entry(const json& entry) {
  return "input " + json(entry["input"]).dump() + " base " + entry.value("base", json()).dump();
}

TEST(UrlConformance, ParsesEveryUrlTestDataEntry) {
  const json data = url_test::load_wpt_json("urltestdata.json");
  int checked = 0;
  for (const json& entry : data) {
    if (entry.is_string()) {
      continue;
    }
    SCOPED_TRACE(describe_entry(entry));
    ++checked;
    std::optional<url::Url> base;
    if (entry.contains("base") && !entry["base"].is_null()) {
      auto parsed_base = url::parse(entry["base"].get<std::string>());
      ASSERT_TRUE(parsed_base) << "base does not parse";
      base = std::move(*parsed_base);
    }
    const auto parsed = url::parse(entry["input"].get<std::string>(), base ? &*base : nullptr);
    if (entry.value("failure", false)) {
      EXPECT_FALSE(parsed) << "parsed as " << parsed->href();
      continue;
    }
    ASSERT_TRUE(parsed) << url::describe(parsed.error());
    const json actual = attributes(*parsed);
    for (const auto& [key, value] : actual.items()) {
      if (entry.contains(key)) {
        EXPECT_EQ(value, entry[key]) << key;
      }
    }
  }
  EXPECT_GT(checked, 800);
}

TEST(UrlConformance, ParsesEveryHostOfToAscii) {
  const json data = url_test::load_wpt_json("toascii.json");
  for (const json& entry : data) {
    if (entry.is_string()) {
      continue;
    }
    const std::string input = entry["input"].get<std::string>();
    SCOPED_TRACE("host " + json(input).dump());
    const auto parsed = url::parse("https://" + input + "/x");
    if (entry["output"].is_null()) {
      EXPECT_FALSE(parsed) << "parsed as " << parsed->href();
      continue;
    }
    ASSERT_TRUE(parsed) << url::describe(parsed.error());
    EXPECT_EQ(parsed->host(), entry["output"].get<std::string>());
    EXPECT_EQ(parsed->path(), "/x");
  }
}

TEST(UrlConformance, ParsesEveryHostOfIdnaTest) {
  const json data = url_test::load_wpt_json("IdnaTestV2.json");
  for (const json& entry : data) {
    if (entry.is_string()) {
      continue;
    }
    const std::string input = entry["input"].get<std::string>();
    SCOPED_TRACE("host " + json(input).dump() + " " + entry.value("comment", ""));
    const auto parsed = url::parse("https://" + input + "/x");
    if (entry["output"].is_null()) {
      EXPECT_FALSE(parsed) << "parsed as " << parsed->href();
      continue;
    }
    ASSERT_TRUE(parsed) << url::describe(parsed.error());
    EXPECT_EQ(parsed->host(), entry["output"].get<std::string>());
  }
}

// Only the UTF-8 column applies: the parser has no other query encoding.
TEST(UrlConformance, PercentEncodesAsUtf8) {
  const json data = url_test::load_wpt_json("percent-encoding.json");
  for (const json& entry : data) {
    if (entry.is_string()) {
      continue;
    }
    const std::string input = entry["input"].get<std::string>();
    const std::string expected = entry["output"]["utf-8"].get<std::string>();
    SCOPED_TRACE("input " + json(input).dump());
    const auto parsed = url::parse("https://doesnotmatter.invalid/?" + input + "#" + input);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->query(), expected);
    EXPECT_EQ(parsed->fragment(), expected);
  }
}

}  // namespace
