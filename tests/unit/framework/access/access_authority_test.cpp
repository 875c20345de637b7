/*
 * Drives an AccessAuthority built from a small set of manifests: tests add capabilities, then ask
 * whether a call from a given window, webview, URL and origin may run a command. Adding a
 * capability resolves its permission names through the manifests into allowed and denied grants,
 * and check reads those grants. The fixture starts without grants, so the order of additions
 * inside a test matters. The last test builds its own authorities to compare the two values of the
 * application-command flag.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/access/authority.h"
#include "framework/access/capability.h"
#include "framework/access/manifest.h"

namespace sash {
namespace {

// The initialisers go by position: the second is the allow list, the third the deny list. This
// helper and denies differ only in which of the two gets the command, so reordering the fields of
// CommandPermission would change their meaning.
CommandPermission allows(std::string id, std::string command) {
  return CommandPermission{std::move(id), {std::move(command)}, {}, {}, {}};
}

CommandPermission denies(std::string id, std::string command) {
  return CommandPermission{std::move(id), {}, {std::move(command)}, {}, {}};
}

// The map key is the permission's own identifier, so the two cannot drift apart. A second
// permission with the same identifier would not replace the first, because emplace keeps an
// existing entry.
void add(PermissionManifest& manifest, CommandPermission permission) {
  manifest.permissions.emplace(permission.identifier, std::move(permission));
}

// A small world: the application's own command "run", a plugin "tool" with
// sets, a core module with a default set gathered by "core", and a
// permission limited to another platform.
ManifestMap test_manifests() {
  ManifestMap manifests;
  PermissionManifest app;
  add(app, allows("allow-run", "run"));
  add(app, denies("deny-run", "run"));
  // Permission names without a colon are looked up under this key, and commands from it keep their
  // bare name: allow-run grants "run", not a "plugin:" key.
  manifests.emplace("__app-acl__", std::move(app));

  PermissionManifest tool;
  add(tool, allows("allow-go", "go"));
  add(tool, denies("deny-go", "go"));
  add(tool, allows("allow-stop", "stop"));
  CommandPermission mac_only = allows("allow-mac", "mac");
  mac_only.platforms = std::vector{TargetPlatform::Macos};
  add(tool, std::move(mac_only));
  tool.default_set = PermissionSet{"default", "", {"allow-go"}};
  tool.sets.emplace("both", PermissionSet{"both", "", {"allow-go", "allow-stop"}});
  // The set's one member is the set itself, so expanding it would never end without a depth limit.
  // The failed-add test relies on this.
  tool.sets.emplace("loop", PermissionSet{"loop", "", {"loop"}});
  manifests.emplace("tool", std::move(tool));

  PermissionManifest thing;
  add(thing, allows("allow-poke", "poke"));
  thing.default_set = PermissionSet{"default", "", {"allow-poke"}};
  manifests.emplace("core:thing", std::move(thing));

  PermissionManifest core;
  // This manifest has no permissions of its own. Its default set points at the default set of
  // another manifest, which makes resolution take two steps.
  core.default_set = PermissionSet{"default", "", {"core:thing:default"}};
  manifests.emplace("core", std::move(core));
  return manifests;
}

class AccessAuthorityTest : public ::testing::Test {
 protected:
  // The final true makes application commands such as "run" need a grant even from local pages.
  AccessAuthority authority{test_manifests(), {}, true};

  // One label serves as both window and webview, so calls made here cannot show which kind of
  // pattern matched. The webview test therefore builds its calls by hand.
  static CommandCall local(std::string_view command, std::string_view window = "main") {
    return CommandCall{command, window, window, "corvane-start://localhost", CallerOrigin::Local};
  }
  // The origin is stated rather than worked out from the URL, so the authority takes the caller's
  // word for it.
  static CommandCall remote(std::string_view command, std::string_view url,
                            std::string_view window = "main") {
    return CommandCall{command, window, window, url, CallerOrigin::Remote};
  }
  bool allowed(const CommandCall& call) const { return authority.check(call).has_value(); }
};

TEST_F(AccessAuthorityTest, RefusesEverythingWithoutGrantsAndNamesTheCommand) {
  auto refused = authority.check(local("plugin:tool|go"));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("plugin:tool|go"), std::string::npos);
  EXPECT_FALSE(allowed(local("run")));
}

// A pattern has to cover the whole label: "external-popup-main-1" contains "main" but gets
// nothing. The grant is also tied to the full command key, so the same command name under another
// plugin is refused.
TEST_F(AccessAuthorityTest, LocalGrantNeedsLocalPageAndMatchingWindow) {
  ASSERT_TRUE(authority.add_capability(CapabilityRecord::start("c")
                                           .add_window("main")
                                           .add_window("window-*")
                                           .add_permission("tool:allow-go")));
  EXPECT_TRUE(allowed(local("plugin:tool|go", "main")));
  EXPECT_TRUE(allowed(local("plugin:tool|go", "window-3")));
  EXPECT_FALSE(allowed(local("plugin:tool|go", "external-popup-main-1")));
  // The window here is "main", which matches; the call fails because the capability lists no
  // remote URL.
  EXPECT_FALSE(allowed(remote("plugin:tool|go", "https://other.test/")));
  EXPECT_FALSE(allowed(local("plugin:tool|stop")));
  EXPECT_FALSE(allowed(local("plugin:other|go")));
}

TEST_F(AccessAuthorityTest, RemoteGrantNeedsMatchingUrlAndServesOnlyRemotePages) {
  CapabilityRecord capability = CapabilityRecord::start("c");
  // Without this the capability would also produce a grant for local pages, and the last
  // expectation would fail.
  capability.local = false;
  capability.add_remote_url("https://partner.test/*")
      .add_window("*")
      .add_permission("tool:allow-go");
  ASSERT_TRUE(authority.add_capability(capability));
  EXPECT_TRUE(allowed(remote("plugin:tool|go", "https://partner.test/")));
  // The slash before the star in the pattern ends the host, so a longer host that merely begins
  // with the same text does not match. The next line shows that the scheme has to match too.
  EXPECT_FALSE(allowed(remote("plugin:tool|go", "https://partner.test.evil/")));
  EXPECT_FALSE(allowed(remote("plugin:tool|go", "http://partner.test/")));
  EXPECT_FALSE(allowed(local("plugin:tool|go")));
}

// The window "main" matches only the allowing capability, while "window-1" matches both "*" and
// "window-*", and there the deny decides.
TEST_F(AccessAuthorityTest, DeniedGrantsWinOverAllowedOnes) {
  ASSERT_TRUE(authority.add_capability(
      CapabilityRecord::start("allow").add_window("*").add_permission("tool:allow-go")));
  ASSERT_TRUE(authority.add_capability(
      CapabilityRecord::start("deny").add_window("window-*").add_permission("tool:deny-go")));
  EXPECT_TRUE(allowed(local("plugin:tool|go", "main")));
  auto refused = authority.check(local("plugin:tool|go", "window-1"));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("denied"), std::string::npos);
}

// The capability has no window pattern, yet a matching webview label is enough. With the two
// labels swapped the call is refused, so webview patterns are not tried against the window label.
TEST_F(AccessAuthorityTest, WebviewPatternsAreAnAlternativeToWindowPatterns) {
  ASSERT_TRUE(authority.add_capability(
      CapabilityRecord::start("c").add_webview("side-*").add_permission("tool:allow-go")));
  EXPECT_TRUE(allowed(CommandCall{"plugin:tool|go", "main", "side-1", "x:", CallerOrigin::Local}));
  EXPECT_FALSE(allowed(CommandCall{"plugin:tool|go", "side-1", "main", "x:", CallerOrigin::Local}));
}

TEST_F(AccessAuthorityTest, FailedAddLeavesTheTableUntouched) {
  ASSERT_TRUE(authority.add_capability(
      CapabilityRecord::start("first").add_window("*").add_permission("tool:allow-stop")));
  struct Case {
    CapabilityRecord capability;
    const char* expected_text;
  };
  // The first two rows put a valid permission before the unknown one. If grants were stored while
  // the list was still being resolved, "go" would be left in the table after the failure.
  const Case cases[] = {
      {CapabilityRecord::start("c")
           .add_window("*")
           .add_permission("tool:allow-go")
           .add_permission("nothing:allow-go"),
       "unknown permission manifest \"nothing\""},
      {CapabilityRecord::start("c")
           .add_window("*")
           .add_permission("tool:allow-go")
           .add_permission("tool:allow-fly"),
       "unknown permission \"allow-fly\" in manifest \"tool\""},
      {CapabilityRecord::start("c").add_window("*").add_permission("allow-unknown"),
       "unknown permission \"allow-unknown\" in manifest \"__app-acl__\""},
      {CapabilityRecord::start("c").add_window("*").add_permission("Tool:allow-go"),
       "invalid permission identifier"},
      {CapabilityRecord::start("c").add_window("").add_permission("tool:allow-go"),
       "empty label pattern"},
      {CapabilityRecord::start("c").add_window("*").add_remote_url("nope").add_permission(
           "tool:allow-go"),
       "does not start with a scheme"},
      {CapabilityRecord::start("c").add_window("*").add_permission("tool:loop"),
       "nests too deeply"},
  };
  for (const Case& c : cases) {
    auto added = authority.add_capability(c.capability);
    ASSERT_FALSE(added) << c.expected_text;
    EXPECT_NE(added.error().message.find(c.expected_text), std::string::npos)
        << added.error().message;
    EXPECT_NE(added.error().message.find("capability \"c\""), std::string::npos);
  }
  // Only the grant of "first" may remain: one key holding one grant. The final check also shows
  // that "go" did not become callable.
  const ResolvedAccessTable table = authority.table();
  EXPECT_EQ(table.allowed.size(), 1u);
  EXPECT_EQ(table.allowed.at("plugin:tool|stop").size(), 1u);
  EXPECT_TRUE(table.denied.empty());
  EXPECT_FALSE(allowed(local("plugin:tool|go")));
}

// The default set holds only allow-go, so "stop" stays refused until the set "both" is granted,
// and then only in window "b".
TEST_F(AccessAuthorityTest, SetReferencesExpandToTheirMembers) {
  ASSERT_TRUE(authority.add_capability(
      CapabilityRecord::start("d").add_window("main").add_permission("tool:default")));
  EXPECT_TRUE(allowed(local("plugin:tool|go", "main")));
  EXPECT_FALSE(allowed(local("plugin:tool|stop", "main")));

  ASSERT_TRUE(authority.add_capability(
      CapabilityRecord::start("b").add_window("b").add_permission("tool:both")));
  EXPECT_TRUE(allowed(local("plugin:tool|stop", "b")));

  ASSERT_TRUE(authority.add_capability(
      CapabilityRecord::start("core").add_window("c").add_permission("core:default")));
  // core:default leads to core:thing:default, whose member allow-poke is looked up in core:thing
  // itself. The command key drops the "core:" part, giving "plugin:thing|poke".
  EXPECT_TRUE(allowed(local("plugin:thing|poke", "c")));
}

// A platform mismatch is not an error: the capability is added successfully but has no effect. The
// expectations hold for a run on Linux.
TEST_F(AccessAuthorityTest, CapabilitiesAndPermissionsOfOtherPlatformsGrantNothing) {
  CapabilityRecord windows_only =
      CapabilityRecord::start("w").add_window("*").add_permission("tool:allow-go");
  windows_only.platforms = std::vector{TargetPlatform::Windows};
  ASSERT_TRUE(authority.add_capability(windows_only));
  EXPECT_FALSE(allowed(local("plugin:tool|go")));

  // Here the capability itself has no platform limit; the permission it names is the one limited
  // to Macos.
  ASSERT_TRUE(authority.add_capability(
      CapabilityRecord::start("m").add_window("*").add_permission("tool:allow-mac")));
  EXPECT_FALSE(allowed(local("plugin:tool|mac")));

  CapabilityRecord linux_too =
      CapabilityRecord::start("l").add_window("*").add_permission("tool:allow-go");
  // One matching entry in the platform list is enough.
  linux_too.platforms = std::vector{TargetPlatform::Macos, TargetPlatform::Linux};
  ASSERT_TRUE(authority.add_capability(linux_too));
  EXPECT_TRUE(allowed(local("plugin:tool|go")));
}

TEST_F(AccessAuthorityTest, GrantsComeLocalFirstThenOnePerRemotePattern) {
  ASSERT_TRUE(authority.add_capability(CapabilityRecord::start("c")
                                           .add_remote_url("https://a.test/*")
                                           .add_remote_url("https://b.test/*")
                                           .add_window("main")
                                           .add_window("window-*")
                                           .add_permission("allow-run")));
  const ResolvedAccessTable table = authority.table();
  ASSERT_EQ(table.allowed.size(), 1u);
  const auto& grants = table.allowed.at("run");
  // One local grant plus two remote patterns makes three. Window patterns do not multiply the
  // grants; each grant carries both of them. The size is asserted because the indexing below
  // depends on it.
  ASSERT_EQ(grants.size(), 3u);
  EXPECT_FALSE(grants[0].remote_url);
  EXPECT_EQ(grants[1].remote_url->text(), "https://a.test/*");
  EXPECT_EQ(grants[2].remote_url->text(), "https://b.test/*");
  for (const auto& grant : grants) {
    ASSERT_EQ(grant.windows.size(), 2u);
    EXPECT_EQ(grant.windows[1].text(), "window-*");
    EXPECT_TRUE(grant.webviews.empty());
  }
}

// With the flag off, a local page may run "run" in a window that no capability mentions. Remote
// pages and plugin commands still need a grant, and with the flag on so does the local call.
TEST(AccessAuthority, AppCommandsFromLocalPagesSkipTheCheckOnlyWhenTheFlagIsOff) {
  const AccessAuthority unchecked(test_manifests(), {}, false);
  EXPECT_TRUE(unchecked.check({"run", "popup", "popup", "x:", CallerOrigin::Local}));
  EXPECT_FALSE(unchecked.check({"run", "main", "main", "https://o.test/", CallerOrigin::Remote}));
  EXPECT_FALSE(unchecked.check({"plugin:tool|go", "main", "main", "x:", CallerOrigin::Local}));

  const AccessAuthority checked(test_manifests(), {}, true);
  EXPECT_FALSE(checked.check({"run", "main", "main", "x:", CallerOrigin::Local}));
}

}  // namespace
}  // namespace sash
