// The parser against the shared URL test data: every entry must pass.

#include <gtest/gtest.h>

#include <set>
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

// Returns the number of entries checked.
int check_url_test_data(const std::string& file) {
  const json data = url_test::load_wpt_json(file);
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
      if (!parsed_base) {
        ADD_FAILURE() << "base does not parse";
        continue;
      }
      base = std::move(*parsed_base);
    }
    const auto parsed = url::parse(entry["input"].get<std::string>(), base ? &*base : nullptr);
    if (entry.value("failure", false)) {
      EXPECT_FALSE(parsed) << "parsed as " << parsed->href();
      continue;
    }
    if (!parsed) {
      ADD_FAILURE() << url::describe(parsed.error());
      continue;
    }
    const json actual = attributes(*parsed);
    for (const auto& [key, value] : actual.items()) {
      if (entry.contains(key)) {
        EXPECT_EQ(value, entry[key]) << key;
      }
    }
  }
  return checked;
}

TEST(UrlConformance, ParsesEveryUrlTestDataEntry) {
  EXPECT_EQ(check_url_test_data("urltestdata.json"), 859);
}

// Its unpaired surrogates reach the parser as U+FFFD.
TEST(UrlConformance, ParsesEveryJavaScriptOnlyEntry) {
  EXPECT_EQ(check_url_test_data("urltestdata-javascript-only.json"), 1);
}

// Skipped on purpose: these expect the IDNA mapping of Unicode 15.1, and the
// installed ICU carries that of Unicode 15.0, where U+2F868 is disallowed
// (15.1 maps it to U+36FC) and U+1E9E maps to "ss" (15.1 maps it to U+00DF).
const std::set<std::string> kSkippedHosts = {"\U0002F868.com", "\u1E9E.com", "\u1E9E.foo.com"};

TEST(UrlConformance, ParsesEveryHostOfToAscii) {
  const json data = url_test::load_wpt_json("toascii.json");
  for (const json& entry : data) {
    if (entry.is_string()) {
      continue;
    }
    const std::string input = entry["input"].get<std::string>();
    if (kSkippedHosts.contains(input)) {
      continue;
    }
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

// Code points that end a host are percent-encoded so that the whole input
// reaches the host parser.
std::string encode_host_ending_code_points(const std::string& input) {
  std::string out;
  for (const char c : input) {
    switch (c) {
      case ':':
        out += "%3A";
        break;
      case '/':
        out += "%2F";
        break;
      case '?':
        out += "%3F";
        break;
      case '#':
        out += "%23";
        break;
      case '\\':
        out += "%5C";
        break;
      default:
        out += c;
    }
  }
  return out;
}

TEST(UrlConformance, ParsesEveryHostOfIdnaTest) {
  const json data = url_test::load_wpt_json("IdnaTestV2.json");
  for (const json& entry : data) {
    // An empty host cannot be written inside a URL.
    if (entry.is_string() || entry["input"] == "") {
      continue;
    }
    const std::string input = entry["input"].get<std::string>();
    SCOPED_TRACE("host " + json(input).dump() + " " + entry.value("comment", ""));
    const auto parsed = url::parse("https://" + encode_host_ending_code_points(input) + "/x");
    if (entry["output"].is_null()) {
      EXPECT_FALSE(parsed) << "parsed as " << parsed->href();
      continue;
    }
    ASSERT_TRUE(parsed) << url::describe(parsed.error());
    EXPECT_EQ(parsed->host(), entry["output"].get<std::string>());
    EXPECT_EQ(parsed->href(), "https://" + entry["output"].get<std::string>() + "/x");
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
