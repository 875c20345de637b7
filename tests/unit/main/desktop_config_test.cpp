/*
 * Covers the path from the built-in JSON document to the start page address. read_desktop_config
 * turns text into a DesktopConfig or an error text with a position, desktop_config does so for the
 * built-in document, and hosted_url parses the URL configured there. start_page_url then packs a
 * hosted URL into the query of the start page. Most reader cases are made by changing one spot of
 * a valid document.
 */
#include "src/main/desktop_config.h"

#include <gtest/gtest.h>

#include <string>

#include "corvane/build_settings.h"
#include "platform/panic/panic.h"

namespace {

using corvane::read_desktop_config;

constexpr std::string_view kValid = R"({
  "url": "https://example.test/",
  "name": "corvane",
  "identifier": "com.example.test",
  "icon": "../corvane-web/public/icon-simple.svg",
  "width": 1440,
  "height": 960,
  "minWidth": 900,
  "minHeight": 640
}
)";

// Replaces the first match only. The searched text must occur in kValid, as replace throws
// out_of_range for a position of npos.
std::string with(std::string_view from, std::string_view to) {
  std::string text(kValid);
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(DesktopConfigTest, BuiltInDocumentReadsAsConfigured) {
  const corvane::DesktopConfig config = corvane::desktop_config();
  EXPECT_EQ(config.url, corvane::build::kHostedUrl);
  EXPECT_EQ(config.name, "corvane");
  EXPECT_EQ(config.width, 1440.0);
  EXPECT_EQ(config.height, 960.0);
  EXPECT_EQ(config.min_width, 900.0);
  EXPECT_EQ(config.min_height, 640.0);
}

// Compares the text byte for byte, so a change of spacing, member order or final newline fails
// here even if the values still read the same.
TEST(DesktopConfigTest, BuiltInDocumentHasTheFixedLayout) {
  const std::string expected = std::string("{\n  \"url\": \"") + corvane::build::kHostedUrl +
                               "\",\n  \"name\": \"corvane\",\n  \"identifier\": \"" +
                               corvane::build::kAppIdentifier +
                               "\",\n  \"icon\": \"../corvane-web/public/icon-simple.svg\",\n"
                               "  \"width\": 1440,\n  \"height\": 960,\n  \"minWidth\": 900,\n"
                               "  \"minHeight\": 640\n}\n";
  EXPECT_EQ(corvane::DESKTOP_CONFIG_JSON, expected);
}

TEST(DesktopConfigTest, UnknownKeysOfAnyTypeAreSkipped) {
  // Each extra ends in a comma because it is put between name and the member after it. The values
  // include nested containers, an escaped quote and an exponent, which a skipping reader must step
  // over whole.
  for (std::string_view extra :
       {R"("extra": {"a": [1, {"b": null}]},)", R"("extra": [true, false, "x\"y"],)",
        R"("extra": null,)", R"("url2": -1.5e3,)"}) {
    auto config =
        read_desktop_config(with(R"("name": "corvane",)", std::string(R"("name": "corvane",)") +
                                                              "\n  " + std::string(extra)));
    ASSERT_TRUE(config) << extra << ": " << config.error();
    // minHeight is the last member, so its value shows that reading went on correctly after the
    // skipped one.
    EXPECT_EQ(config->min_height, 640.0);
  }
}

TEST(DesktopConfigTest, NonIntegralSizesAreRead) {
  auto config = read_desktop_config(with("1440", "1440.5"));
  ASSERT_TRUE(config);
  EXPECT_EQ(config->width, 1440.5);
}

TEST(DesktopConfigTest, ErrorsNameTheProblemAndItsPosition) {
  struct Case {
    std::string document;
    std::string message;
  };
  const Case cases[] = {
      {with(",\n  \"minHeight\": 640", ""), "missing field `minHeight` at line 9 column 2"},
      {with("\"height\": 960", "\"width\": 1, \"height\": 960"),
       "duplicate field `width` at line 7 column 11"},
      {with("1440", "\"1440\""), "invalid type: string \"1440\", expected f64 at line 6"},
      {with("\"corvane\"", "null"), "invalid type: null, expected a string at line 3"},
      {std::string(kValid) + " x", "trailing characters at line 11 column 2"},
      {std::string(kValid.substr(0, 40)), "EOF while parsing a string at line 3"},
      {"[]", "invalid type: sequence, expected a JSON object at line 1 column 1"},
  };
  for (const Case& c : cases) {
    auto config = read_desktop_config(c.document);
    ASSERT_FALSE(config) << c.message;
    // rfind from position 0 is a prefix test, so a case may leave out the column.
    EXPECT_EQ(config.error().rfind(c.message, 0), 0u) << config.error();
  }
}

// Several fields are missing here; url is named because it comes first in field order, whatever
// order the document uses.
TEST(DesktopConfigTest, FirstMissingFieldIsReportedInFieldOrder) {
  auto config = read_desktop_config(R"({"minHeight": 1, "width": 2})");
  ASSERT_FALSE(config);
  EXPECT_NE(config.error().find("missing field `url`"), std::string::npos) << config.error();
}

TEST(DesktopConfigTest, WhitespaceAroundTheObjectIsAllowed) {
  EXPECT_TRUE(read_desktop_config(std::string(" \t\r\n") + std::string(kValid) + "\r\n\t "));
}

// Changing the first value must not show in a later call, so callers may edit the URL they get.
TEST(HostedUrlTest, IsTheParsedConfiguredUrlAndFreshEachCall) {
  url::Url first = corvane::hosted_url();
  const url::Url second = corvane::hosted_url();
  EXPECT_EQ(first.href(), second.href());
  first.clear_query();
  EXPECT_EQ(corvane::hosted_url().href(), second.href());
  EXPECT_EQ(first.href().back(), '/');
}

TEST(StartPageUrlTest, EncodesTheHostedUrlAsTheOneToParameter) {
  struct Case {
    std::string hosted;
    std::string encoded;
  };
  // The value is form-encoded: a space becomes + and a real + becomes %2B, so the two stay
  // distinct. Bytes are encoded one by one, é as %C3%A9, and * - . _ stay while ~ doesn't. An
  // empty URL still gives "?to=".
  const Case cases[] = {
      {"https://app.example.test/", "https%3A%2F%2Fapp.example.test%2F"},
      {"a b&c=d+e#f", "a+b%26c%3Dd%2Be%23f"},
      {"\xC3\xA9*-._~", "%C3%A9*-._%7E"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const url::Url start = corvane::start_page_url(c.hosted);
    EXPECT_EQ(start.href(), std::string(corvane::START_PAGE_URL) + "?to=" + c.encoded);
    EXPECT_EQ(start.scheme(), "corvane-start");
    EXPECT_EQ(start.host(), "localhost");
    EXPECT_EQ(start.path(), "/");
    // The # inside the second hosted text must stay part of the parameter and not start a
    // fragment.
    EXPECT_FALSE(start.fragment().has_value());
  }
}

// Parsing lowers the case of the host and supplies the path "/", so the encoded value ends in %2F.
TEST(StartPageUrlTest, HostedUrlWithoutTrailingSlashGetsOneThroughParsing) {
  auto hosted = url::parse("https://App.Example.test");
  ASSERT_TRUE(hosted);
  EXPECT_EQ(corvane::start_page_url(hosted->href()).href(),
            "corvane-start://localhost/?to=https%3A%2F%2Fapp.example.test%2F");
}

}  // namespace
