/*
 * Checks the strings that carry the hosted origin into the diagnostics script and the capability:
 * the JSON config, the script that receives it, and the URL patterns.
 */
#include "src/main/diagnostics_config.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/url/url.h"

namespace corvane {
namespace {

// Uses EXPECT because ASSERT returns no value and won't compile in a function that returns a Url.
url::Url parsed(std::string_view text) {
  auto url = url::parse(text);
  EXPECT_TRUE(url) << text;
  return *url;
}

TEST(DiagnosticsConfig, TwoOriginsCompactAndTheScriptCallsItAtOnce) {
  EXPECT_EQ(diagnostics_config_json("http://127.0.0.1:47811"),
            R"({"origins":["http://127.0.0.1:47811","corvane-start://localhost"]})");
  // The script source ends in an open parenthesis; the config becomes the argument and ");"
  // completes the call.
  EXPECT_EQ(diagnostics_init_script("(function installDiagnostics(config) {})(", "https://a.test"),
            R"((function installDiagnostics(config) {})({"origins":["https://a.test",)"
            R"("corvane-start://localhost"]});)");
}

TEST(CapabilityPatterns, OriginWithStarAndStartPageWithStar) {
  struct Case {
    const char* hosted;
    const char* pattern;
  };
  // Serializing the origin drops port 443, the https default, but keeps 47811.
  const Case cases[] = {
      {"https://app.corvane.com/", "https://app.corvane.com/*"},
      {"https://app.corvane.com:443/x?y#z", "https://app.corvane.com/*"},
      {"http://127.0.0.1:47811/", "http://127.0.0.1:47811/*"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hosted_origin_pattern(parsed(c.hosted).origin().ascii_serialization()), c.pattern);
  }
  EXPECT_EQ(start_page_pattern(), "corvane-start://localhost/*");
}

}  // namespace
}  // namespace corvane
