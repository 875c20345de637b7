/*
 * Checks which commands a page may call, from the permission manifests through the stored access
 * table to the decision for one page and window. Tables are turned into plain text lists so that
 * they can be compared, order included. The diagnostics capability is added to a context at run
 * time and changes that context's authority in place, so each test that adds it builds its own
 * context. The last test asks the same questions before and after that addition, rebuilding the
 * caller's URL and its classification for each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/app_context.h"
#include "context/hosted_notifications.h"
#include "context/manifest_map.h"
#include "context/static_access_table.h"
#include "corvane/build_settings.h"
#include "framework/access/resolve_capability.h"
#include "platform/url/url.h"

namespace corvane::context {
namespace {

// Parsed once, on first use, and handed out by reference. The result is dereferenced unchecked, so
// the build setting must be a URL that parses.
const url::Url& hosted() {
  static const url::Url parsed = *url::parse(build::kHostedUrl);
  return parsed;
}

// An origin serializes without a trailing slash, so the slash has to come with the star. Any path
// in the hosted URL is dropped here.
std::string origin_pattern() {
  return hosted().origin().ascii_serialization() + "/*";
}

// The run-time capability that setup adds.
sash::CapabilityRecord desktop_diagnostics() {
  // Two remote patterns besides local pages give three grants for a command, and the order of
  // these calls is the order the resolved table is expected to show.
  return sash::CapabilityRecord::start("desktop-diagnostics")
      .add_remote_url(origin_pattern())
      .add_remote_url("corvane-start://localhost/*")
      .add_window("main")
      .add_window("window-*")
      .add_permission("core:webview:allow-internal-toggle-devtools")
      .add_permission("allow-record-diagnostic");
}

// A comparable picture of a table: key -> per grant (origin, windows, webviews).
using GrantText = std::vector<std::string>;
// The map sorts the commands, but the grants under one command keep their order from the table, so
// a comparison also fails when a local and a remote grant swap places. A grant with no remote URL
// reads as "local".
std::map<std::string, std::vector<GrantText>> describe(const sash::GrantMap& grants) {
  std::map<std::string, std::vector<GrantText>> out;
  for (const auto& [key, list] : grants) {
    for (const sash::CommandGrant& grant : list) {
      GrantText text{grant.remote_url ? grant.remote_url->text() : "local"};
      for (const auto& window : grant.windows)
        text.push_back("window " + window.text());
      for (const auto& webview : grant.webviews)
        text.push_back("webview " + webview.text());
      out[key].push_back(std::move(text));
    }
  }
  return out;
}

TEST(Manifests, HoldTheFourteenKeysInOrder) {
  const sash::ManifestMap manifests = manifest_map();
  std::vector<std::string> keys;
  for (const auto& [key, manifest] : manifests) {
    keys.push_back(key);
    EXPECT_TRUE(manifest.sets.empty()) << key;
    if (key == "__app-acl__") {
      // The application manifest is the one entry without a default set; the others must have one
      // before its fields are read.
      EXPECT_FALSE(manifest.default_set);
    } else {
      ASSERT_TRUE(manifest.default_set) << key;
      EXPECT_EQ(manifest.default_set->identifier, "default");
      EXPECT_EQ(manifest.default_set->description, "");
    }
  }
  // This is byte order: the underscore sorts before the lower-case letters, and "core" comes
  // before the longer keys that begin with it.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "__app-acl__", "core", "core:app", "core:event", "core:image", "core:menu",
                      "core:path", "core:resources", "core:tray", "core:webview", "core:window",
                      "notification", "opener", "window-state"}));
}

TEST(Manifests, ApplicationManifestHasExactlyTheRecordDiagnosticPair) {
  // Held by value, so the references taken below stay valid even if manifest_map() returns a
  // temporary.
  const sash::PermissionManifest app = manifest_map().at("__app-acl__");
  ASSERT_EQ(app.permissions.size(), 2u);
  const sash::CommandPermission& allow = app.permissions.at("allow-record-diagnostic");
  EXPECT_EQ(allow.allow, std::vector<std::string>{"record_diagnostic"});
  EXPECT_TRUE(allow.deny.empty());
  const sash::CommandPermission& deny = app.permissions.at("deny-record-diagnostic");
  EXPECT_TRUE(deny.allow.empty());
  EXPECT_EQ(deny.deny, std::vector<std::string>{"record_diagnostic"});
  for (const auto& permission : {allow, deny}) {
    EXPECT_TRUE(permission.allowed_scope.empty());
    EXPECT_FALSE(permission.platforms);
  }
}

TEST(StaticAccessTable, HoldsALocalThenARemoteGrantPerNotificationCommand) {
  const sash::ResolvedAccessTable table = static_access_table(hosted());
  // The local grant is at index 0 and the remote one at index 1; both cover all windows and name
  // no webview.
  const std::vector<GrantText> pair = {{"local", "window *"}, {origin_pattern(), "window *"}};
  EXPECT_EQ(describe(table.allowed), (std::map<std::string, std::vector<GrantText>>{
                                         {"plugin:notification|is_permission_granted", pair},
                                         {"plugin:notification|notify", pair},
                                         {"plugin:notification|request_permission", pair}}));
  EXPECT_TRUE(table.denied.empty());
}

TEST(StaticAccessTable, IsWhatResolvingTheStaticCapabilityGives) {
  sash::ResolvedAccessTable resolved;
  // The stored table must equal what the resolver builds from the capability and the manifests.
  // Changing a permission or a manifest without the stored table makes this test fail.
  ASSERT_TRUE(sash::resolve_capability(hosted_notifications(hosted()), manifest_map(), resolved));
  const sash::ResolvedAccessTable stored = static_access_table(hosted());
  EXPECT_EQ(describe(resolved.allowed), describe(stored.allowed));
  EXPECT_EQ(describe(resolved.denied), describe(stored.denied));
}

TEST(DesktopDiagnostics, ResolvesAgainstTheContextManifests) {
  const sash::AppContext context = build_app_context({});
  ASSERT_TRUE(context.authority->add_capability(desktop_diagnostics()));
  // Read after the addition, so the table holds the built-in grants together with the new ones.
  const sash::ResolvedAccessTable table = context.authority->table();
  const std::vector<GrantText> grants = {
      {"local", "window main", "window window-*"},
      {origin_pattern(), "window main", "window window-*"},
      {"corvane-start://localhost/*", "window main", "window window-*"}};
  const auto described = describe(table.allowed);
  EXPECT_EQ(described.at("record_diagnostic"), grants);
  EXPECT_EQ(described.at("plugin:webview|internal_toggle_devtools"), grants);
  // Three notification commands from the static table plus the two diagnostics commands.
  EXPECT_EQ(described.size(), 5u);
  // "deny-record-diagnostic" is in the manifest but nothing references it.
  EXPECT_TRUE(table.denied.empty());
}

TEST(DesktopDiagnostics, UnknownReferencesAreRejectedAndAddNothing) {
  const sash::AppContext context = build_app_context({});
  for (const char* permission :
       {"core:webview:allow-nothing", "allow-record", "core:browser:allow-internal-toggle-devtools",
        "notification:allow-record-diagnostic"}) {
    // Each try carries two valid permissions and one bad reference: an unknown name, a cut-off
    // name, an unknown manifest key, or a real permission looked up in the wrong manifest. One bad
    // reference must refuse the whole capability.
    auto added =
        context.authority->add_capability(desktop_diagnostics().add_permission(permission));
    EXPECT_FALSE(added) << permission;
  }
  // Still the three notification commands. A count of five would mean that the valid permissions
  // of a refused capability had been kept.
  EXPECT_EQ(context.authority->table().allowed.size(), 3u);
}

// Failure messages print the position in this list, so "page 4" is OtherPort.
enum class Page { Hosted, HostedDeep, StartPage, Other, OtherPort };

struct Caller {
  Page page;
  const char* window;
};

// The decision as the IPC layer makes it: the caller's origin from its Origin
// header, classified against the frontend URL and the start-page scheme.
bool allowed(const sash::AppContext& context, std::string_view command, const Caller& caller) {
  const url::Url frontend = context.configuration.frontend_url;
  std::string origin;
  switch (caller.page) {
    case Page::Hosted:
      origin = frontend.origin().ascii_serialization();
      break;
    case Page::HostedDeep:
      // Adds a path, a query and a fragment to the frontend URL; none of them may change the
      // decision, since the origin stays the same.
      origin = std::string(frontend.href()) + "deep/path?q=1#f";
      break;
    case Page::StartPage:
      origin = "corvane-start://localhost";
      break;
    case Page::Other:
      origin = "https://elsewhere.test";
      break;
    case Page::OtherPort:
      // The same scheme and host with port 1, so only the port tells this caller from the
      // frontend.
      origin = std::string(frontend.scheme()) + "://" + std::string(frontend.host()) + ":1";
      break;
  }
  const url::Url url = *url::parse(origin);
  // Before setup no remote grant names the start page, so it can pass the notification checks only
  // by being classified as local through this list.
  const std::vector<std::string> schemes = {"corvane-start"};
  return context.authority
      ->check({command, caller.window, caller.window, url.href(),
               sash::classify_caller(url, frontend, schemes)})
      .has_value();
}

TEST(PageCallDecision, FollowsTheGrantsBeforeAndAfterSetup) {
  const sash::AppContext context = build_app_context({});
  const char* notification[] = {"plugin:notification|notify",
                                "plugin:notification|is_permission_granted",
                                "plugin:notification|request_permission"};
  const char* diagnostics[] = {"record_diagnostic", "plugin:webview|internal_toggle_devtools"};
  const Page pages[] = {Page::Hosted, Page::HostedDeep, Page::StartPage, Page::Other,
                        Page::OtherPort};
  const char* windows[] = {"main", "window-3", "external-popup-main-1", "anything"};

  // The order matters: both rounds share one context and the added capability is not taken out
  // again, so the round before setup must run first.
  for (const bool after_setup : {false, true}) {
    if (after_setup) {
      ASSERT_TRUE(context.authority->add_capability(desktop_diagnostics()));
    }
    for (Page page : pages) {
      const bool local =
          page == Page::Hosted || page == Page::HostedDeep || page == Page::StartPage;
      for (const char* window : windows) {
        const Caller caller{page, window};
        const std::string where = std::string(window) + " page " +
                                  std::to_string(static_cast<int>(page)) +
                                  (after_setup ? " after setup" : " before setup");
        for (const char* command : notification) {
          EXPECT_EQ(allowed(context, command, caller), local) << command << " " << where;
        }
        // Repeats the two window patterns by hand. "window-3" matches, while
        // "external-popup-main-1" does not, though it contains "main".
        const bool main_or_numbered =
            std::string_view(window) == "main" || std::string_view(window).starts_with("window-");
        for (const char* command : diagnostics) {
          // All three conditions are needed: the capability has been added, the page is local, and
          // the window matches a pattern.
          EXPECT_EQ(allowed(context, command, caller), after_setup && local && main_or_numbered)
              << command << " " << where;
        }
        // The opener and window manifests exist, but no capability refers to them, so these
        // commands stay refused on every page, before and after setup.
        EXPECT_FALSE(allowed(context, "plugin:opener|open_url", caller)) << where;
        EXPECT_FALSE(allowed(context, "plugin:window|start_dragging", caller)) << where;
      }
    }
  }
}

}  // namespace
}  // namespace corvane::context
