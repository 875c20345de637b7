/*
 * Tests the text rules beneath access checks: matching with stars, compiling patterns for labels
 * and remote URLs, splitting permission identifiers, and building command keys. The pattern types
 * reject unusable text when compiled, so matching starts from a valid pattern. Identifiers and
 * command keys both depend on the manifest key, which may itself contain a colon.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/access/access_table.h"
#include "framework/access/glob_pattern.h"
#include "framework/access/permission_id.h"
#include "framework/access/remote_url_pattern.h"
#include "framework/access/wildcard_match.h"

namespace sash {
namespace {

struct WildcardCase {
  const char* pattern;
  const char* text;
  bool matches;
};

// A star may stand for nothing, and the whole text has to be covered. In "aXbYbZc" the stars of
// "a*b*c" can take "X" and "YbZ". The long run of a's has no b, so every way of dividing it among
// the stars fails; a matcher that tried them all would repeat much work.
TEST(WildcardMatch, MatchesLiteralTextAndStars) {
  const WildcardCase cases[] = {
      {"main", "main", true},
      {"main", "main-1", false},
      {"main", "mai", false},
      {"*", "", true},
      {"*", "anything", true},
      {"window-*", "window-3", true},
      {"window-*", "window-", true},
      {"window-*", "window", false},
      {"window-*", "external-popup-window-1", false},
      {"*-main-*", "external-popup-main-1", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"**", "x", true},
      {"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"", "", true},
      {"", "x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.text), c.matches) << c.pattern << " vs " << c.text;
  }
}

TEST(GlobPattern, RejectsEmptyPattern) {
  EXPECT_FALSE(GlobPattern::compile(""));
  auto pattern = GlobPattern::compile("window-*");
  ASSERT_TRUE(pattern);
  EXPECT_EQ(pattern->text(), "window-*");
  EXPECT_TRUE(pattern->matches("window-12"));
  EXPECT_FALSE(pattern->matches("main"));
}

TEST(RemoteUrlPattern, CompileNeedsSchemeAndUrlCharacters) {
  // A pattern needs a literal scheme, so a star or a leading digit there is refused, as is a bare
  // host. Whitespace is refused in the scheme and after it.
  for (const char* bad : {"", "*", "://x/*", "1http://x/*", "*://x/*", "ht tp://x/*",
                          "https://x/ *", "https://x/\t", "app.corvane.com/*"}) {
    EXPECT_FALSE(RemoteUrlPattern::compile(bad)) << bad;
  }
  for (const char* good :
       {"https://app.corvane.com/*", "corvane-start://localhost/*", "http://127.0.0.1:8080/*"}) {
    EXPECT_TRUE(RemoteUrlPattern::compile(good)) << good;
  }
}

TEST(RemoteUrlPattern, HostedOriginPatternStaysOnItsOrigin) {
  auto pattern = RemoteUrlPattern::compile("https://app.corvane.com/*");
  ASSERT_TRUE(pattern);
  // The pattern field stays empty because all rows use the pattern compiled above. It demands a
  // slash right after the host, which rules out a port, a longer host or an "@" at that place. The
  // last row fails because matching begins at the start of the text.
  const WildcardCase cases[] = {
      {"", "https://app.corvane.com/", true},
      {"", "https://app.corvane.com/inbox?x=1#y", true},
      {"", "https://app.corvane.com", false},
      {"", "http://app.corvane.com/", false},
      {"", "https://app.corvane.com:8443/", false},
      {"", "https://app.corvane.com.evil.test/", false},
      {"", "https://app.corvane.com@evil.test/", false},
      {"", "https://evil.test/https://app.corvane.com/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pattern->matches(c.text), c.matches) << c.text;
  }
}

// Splitting at the first colon would break "core:webview:...", whose manifest key is
// "core:webview". Text without a colon belongs to the application's manifest.
TEST(PermissionId, SplitsAtTheLastColon) {
  struct Case {
    const char* text;
    const char* manifest;
    const char* name;
  };
  const Case cases[] = {
      {"notification:allow-notify", "notification", "allow-notify"},
      {"core:webview:allow-internal-toggle-devtools", "core:webview",
       "allow-internal-toggle-devtools"},
      {"allow-record-diagnostic", "__app-acl__", "allow-record-diagnostic"},
      {"core:default", "core", "default"},
  };
  for (const auto& c : cases) {
    auto id = parse_permission_id(c.text);
    ASSERT_TRUE(id) << c.text;
    EXPECT_EQ(id->manifest, c.manifest);
    EXPECT_EQ(id->name, c.name);
  }
}

TEST(PermissionId, RejectsMalformedIdentifiers) {
  for (const char* bad :
       {"", ":", "notification:", ":allow-notify", "core::allow-x", "Notification:allow-notify",
        "allow notify", "allow-notify\n", "notification:allow/notify"}) {
    auto id = parse_permission_id(bad);
    ASSERT_FALSE(id) << bad;
    EXPECT_NE(id.error().message.find("invalid permission identifier"), std::string::npos);
  }
}

// Core modules lose their "core:" part, so core:webview and a plugin called "webview" would share
// the same keys. The application's commands stay bare.
TEST(CommandKey, PrefixesPluginsAndCoreModulesButNotTheApplication) {
  EXPECT_EQ(command_key("notification", "notify"), "plugin:notification|notify");
  EXPECT_EQ(command_key("core:webview", "internal_toggle_devtools"),
            "plugin:webview|internal_toggle_devtools");
  EXPECT_EQ(command_key("window-state", "restore"), "plugin:window-state|restore");
  EXPECT_EQ(command_key("__app-acl__", "record_diagnostic"), "record_diagnostic");
}

}  // namespace
}  // namespace sash
