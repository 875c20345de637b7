/*
 * Gathers the shell's decisions that need no window or running application: each takes plain
 * values such as a label, a URL, a menu id or an origin, and gives back an answer that is compared
 * directly. The cases share no state, so they can run in any order. The menu layout and the menu
 * actions are checked against each other, and the capability patterns are built from origins that
 * the URL parser has normalized.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "src/main/diagnostics_config.h"
#include "src/main/menu_actions.h"
#include "src/main/native_menu_layout.h"
#include "src/main/navigation_policy.h"
#include "src/main/page_surface.h"
#include "src/main/window_state_filter.h"

namespace corvane {
namespace {

// A label is left out when it starts with "external-popup-", compared with case and from the first
// character.
TEST(ShouldTrackWindowState, LeavesOutOnlyPopupLabels) {
  struct Case {
    const char* label;
    bool tracked;
  };
  // The cases sit on both sides of that prefix: "external-popup" lacks the last hyphen and is
  // tracked, the bare prefix is already enough to be left out, and a leading x or a capital E
  // breaks the match. An empty label is tracked.
  const Case cases[] = {
      {"main", true},
      {"window-12", true},
      {"", true},
      {"external-popup", true},
      {"External-popup-main-1", true},
      {"xexternal-popup-main-1", true},
      {"external-popup-", false},
      {"external-popup-main-1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(should_track_window_state(c.label), c.tracked) << c.label;
  }
}

// Non-void, so only EXPECT can be used here; the text is printed to show which table row didn't
// parse.
url::Url parsed(std::string_view text) {
  auto url = url::parse(text);
  EXPECT_TRUE(url) << text;
  return *url;
}

TEST(AllowMainNavigation, WebSchemesAndTheStartPageOnly) {
  struct Case {
    const char* url;
    bool allowed;
  };
  // The about and blob schemes are let through along with http and https. For the start page the
  // host must be localhost and the path can't be empty, though it may be longer than "/". Web
  // sockets, local files, data and script URLs are refused.
  const Case cases[] = {
      {"http://anything.example/", true},
      {"https://other.example/path?q", true},
      {"HTTPS://upper.example/", true},
      {"blob:https://app.corvane.com/uuid", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"corvane-start://localhost/", true},
      {"corvane-start://localhost/any/path?to=x", true},
      {"corvane-start://localhost", false},
      {"corvane-start://elsewhere/", false},
      {"mailto:a@example.test", false},
      {"data:text/html,x", false},
      {"file:///etc/passwd", false},
      {"ftp://example.test/", false},
      {"ws://example.test/", false},
      {"wss://example.test/", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(allow_main_navigation(parsed(c.url)), c.allowed) << c.url;
  }
}

TEST(PageSurface, HostedOriginFirstThenStartPageElseExternal) {
  // The hosted URL is an argument, so the result depends on what is passed in and not on the
  // built-in configuration.
  const url::Url hosted = parsed("https://app.corvane.com/");
  struct Case {
    const char* url;
    PageSurface surface;
  };
  // The comparison is by origin, so path, query and fragment don't matter in the first row. The
  // start page without a slash is External here, in line with its refusal as a navigation target.
  const Case cases[] = {
      {"https://app.corvane.com/any/path?q=1#f", PageSurface::Hosted},
      {"https://app.corvane.com:443/", PageSurface::Hosted},
      {"blob:https://app.corvane.com/3b9c", PageSurface::Hosted},
      {"http://app.corvane.com/", PageSurface::External},
      {"https://app.corvane.com:8443/", PageSurface::External},
      {"https://eu.app.corvane.com/", PageSurface::External},
      {"about:blank", PageSurface::External},
      {"corvane-start://localhost/?to=https%3A%2F%2Fapp.corvane.com%2F", PageSurface::Start},
      {"corvane-start://localhost", PageSurface::External},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_surface(parsed(c.url), hosted), c.surface) << c.url;
  }
  EXPECT_EQ(surface_text(PageSurface::Hosted), "hosted");
  EXPECT_EQ(surface_text(PageSurface::Start), "start");
  EXPECT_EQ(surface_text(PageSurface::External), "external");
}

TEST(MenuActions, EveryShellIdHasItsActionAndIdsAreExact) {
  EXPECT_EQ(menu_action_for("new")->kind, MenuActionKind::NewWindow);
  EXPECT_EQ(menu_action_for("home")->kind, MenuActionKind::Home);
  EXPECT_EQ(menu_action_for("reload")->kind, MenuActionKind::Reload);
  EXPECT_EQ(menu_action_for("devtools")->kind, MenuActionKind::ToggleDevtools);
  EXPECT_EQ(menu_action_for("back")->script, "history.back()");
  EXPECT_EQ(menu_action_for("forward")->script, "history.forward()");
  EXPECT_EQ(menu_action_for("find")->script, "window.__corvaneFind.open()");
  EXPECT_EQ(menu_action_for("zoom-reset")->script, "document.documentElement.style.zoom = 1");
  // The || 1 covers a page whose zoom was never set: "" parses to NaN, which is falsy. The upper
  // limit of 3 is applied after adding the step.
  EXPECT_EQ(menu_action_for("zoom-in")->script,
            "document.documentElement.style.zoom = Math.min(3, "
            "(parseFloat(document.documentElement.style.zoom) || 1) + 0.1)");
  // No trimming or case folding happens: "home " and "New" find nothing, and neither does quit,
  // which isn't an id of the shell.
  for (const char* other : {"New", "zoom_in", "home ", "", "quit"}) {
    EXPECT_FALSE(menu_action_for(other)) << other;
  }
}

TEST(MenuActions, ReloadGoesHomeOnlyFromAboutPages) {
  EXPECT_TRUE(reload_goes_home("about"));
  EXPECT_FALSE(reload_goes_home("https"));
  EXPECT_FALSE(reload_goes_home("corvane-start"));
  // Without a scheme there is no about page to leave, so reload stays a reload.
  EXPECT_FALSE(reload_goes_home(std::nullopt));
}

// Titles are compared in order, then each entry is checked by its type, and a few entries are
// picked out for their text and shortcut.
TEST(NativeMenuLayout, SixSubmenusWhoseShellItemsAllHaveActions) {
  const auto menu = native_menu_layout();
  ASSERT_EQ(menu.size(), 6u);
  const char* titles[] = {"File", "Edit", "View", "Navigation", "Window", "Help"};
  std::set<std::string> ids;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    EXPECT_EQ(menu[i].text, titles[i]);
    for (const auto& entry : menu[i].entries) {
      if (!entry.predefined) {
        // insert reports false for an id that is already in the set, which makes a duplicate fail
        // at the entry that repeats it.
        EXPECT_TRUE(ids.insert(std::string(entry.id)).second) << entry.id;
        EXPECT_TRUE(menu_action_for(entry.id)) << entry.id;
      } else {
        EXPECT_FALSE(entry.accelerator) << "predefined items get no accelerator";
      }
    }
  }
  // Adding or removing a shell item means changing this total too.
  EXPECT_EQ(ids.size(), 10u);
  const auto& find = menu[1].entries[8];
  EXPECT_EQ(find.id, "find");
  EXPECT_EQ(*find.text, "Find\xe2\x80\xa6");
  EXPECT_EQ(*find.accelerator, "CmdOrCtrl+F");
  // A shell item may go without a shortcut, so the accelerator is optional even outside the
  // predefined entries.
  const auto& devtools = menu[2].entries[8];
  EXPECT_EQ(devtools.id, "devtools");
  EXPECT_FALSE(devtools.accelerator);
  EXPECT_EQ(*menu[3].entries[2].accelerator, "CmdOrCtrl+Shift+H");
  // Plus is spelled out because + already joins the keys; the minus sign in the next line has no
  // such clash.
  EXPECT_EQ(*menu[2].entries[2].accelerator, "CmdOrCtrl+Plus");
  EXPECT_EQ(*menu[2].entries[3].accelerator, "CmdOrCtrl+-");
  EXPECT_EQ(*menu[0].entries[2].text, "Quit corvane");
  EXPECT_EQ(menu[5].entries[0].predefined, sash::PredefinedMenuItem::Kind::About);
  EXPECT_EQ(*menu[5].entries[0].text, "About corvane");
  EXPECT_FALSE(menu[1].entries[4].text) << "Copy keeps the toolkit's text";
}

TEST(DiagnosticsConfig, TwoOriginsCompactAndTheScriptCallsItAtOnce) {
  // The JSON has no spaces and lists the given origin before the fixed start page origin;
  // comparing text pins both.
  EXPECT_EQ(diagnostics_config_json("http://127.0.0.1:47811"),
            R"({"origins":["http://127.0.0.1:47811","corvane-start://localhost"]})");
  // The given source is an unfinished call, a function in parentheses followed by "(", so
  // appending the JSON and ");" makes the script run as soon as it is loaded.
  EXPECT_EQ(diagnostics_init_script("(function installDiagnostics(config) {})(", "https://a.test"),
            R"((function installDiagnostics(config) {})({"origins":["https://a.test",)"
            R"("corvane-start://localhost"]});)");
}

TEST(CapabilityPatterns, OriginWithStarAndStartPageWithStar) {
  struct Case {
    const char* hosted;
    const char* pattern;
  };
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
