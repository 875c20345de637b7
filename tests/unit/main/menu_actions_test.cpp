/*
 * Ties the menu layout to the actions behind it. Entries that aren't predefined carry an id, and
 * menu_action_for turns that id into an action, some of which hold a script for the page. The
 * layout test walks the submenus and looks up each such id, so an item added without an action
 * fails here.
 */
#include "src/main/menu_actions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "src/main/native_menu_layout.h"

namespace corvane {
namespace {

TEST(MenuActions, EveryShellIdHasItsActionAndIdsAreExact) {
  EXPECT_EQ(menu_action_for("new")->kind, MenuActionKind::NewWindow);
  EXPECT_EQ(menu_action_for("home")->kind, MenuActionKind::Home);
  EXPECT_EQ(menu_action_for("reload")->kind, MenuActionKind::Reload);
  EXPECT_EQ(menu_action_for("devtools")->kind, MenuActionKind::ToggleDevtools);
  EXPECT_EQ(menu_action_for("back")->script, "history.back()");
  EXPECT_EQ(menu_action_for("forward")->script, "history.forward()");
  EXPECT_EQ(menu_action_for("find")->script, "window.__corvaneFind.open()");
  EXPECT_EQ(menu_action_for("zoom-reset")->script, "document.documentElement.style.zoom = 1");
  // With no zoom set, parseFloat gives NaN and the fallback 1 applies, so the first step leads to
  // 1.1. Math.min stops at 3: from 2.95 the result is 3, not 3.05.
  EXPECT_EQ(menu_action_for("zoom-in")->script,
            "document.documentElement.style.zoom = Math.min(3, "
            "(parseFloat(document.documentElement.style.zoom) || 1) + 0.1)");
  // Near misses: ids are matched with case, hyphen and spaces intact, and an unknown id gives no
  // action.
  for (const char* other : {"New", "zoom_in", "home ", "", "quit"}) {
    EXPECT_FALSE(menu_action_for(other)) << other;
  }
}

// Takes the scheme without its colon; a missing scheme doesn't lead home.
TEST(MenuActions, ReloadGoesHomeOnlyFromAboutPages) {
  EXPECT_TRUE(reload_goes_home("about"));
  EXPECT_FALSE(reload_goes_home("https"));
  EXPECT_FALSE(reload_goes_home("corvane-start"));
  EXPECT_FALSE(reload_goes_home(std::nullopt));
}

TEST(NativeMenuLayout, SixSubmenusWhoseShellItemsAllHaveActions) {
  const auto menu = native_menu_layout();
  ASSERT_EQ(menu.size(), 6u);
  const char* titles[] = {"File", "Edit", "View", "Navigation", "Window", "Help"};
  // Shared by all submenus, so an id used twice in different menus is caught as well.
  std::set<std::string> ids;
  for (std::size_t i = 0; i < menu.size(); ++i) {
    EXPECT_EQ(menu[i].text, titles[i]);
    for (const auto& entry : menu[i].entries) {
      if (!entry.predefined) {
        EXPECT_TRUE(ids.insert(std::string(entry.id)).second) << entry.id;
        EXPECT_TRUE(menu_action_for(entry.id)) << entry.id;
      } else {
        EXPECT_FALSE(entry.accelerator) << "predefined items get no accelerator";
      }
    }
  }
  EXPECT_EQ(ids.size(), 10u);
  // Found by position among all entries of Edit, so an entry inserted before it shifts this index.
  const auto& find = menu[1].entries[8];
  EXPECT_EQ(find.id, "find");
  // The three bytes are the UTF-8 form of a single ellipsis character, not three dots.
  EXPECT_EQ(*find.text, "Find\xe2\x80\xa6");
  EXPECT_EQ(*find.accelerator, "CmdOrCtrl+F");
  const auto& devtools = menu[2].entries[8];
  EXPECT_EQ(devtools.id, "devtools");
  EXPECT_FALSE(devtools.accelerator);
  EXPECT_EQ(*menu[3].entries[2].accelerator, "CmdOrCtrl+Shift+H");
  EXPECT_EQ(*menu[2].entries[2].accelerator, "CmdOrCtrl+Plus");
  EXPECT_EQ(*menu[2].entries[3].accelerator, "CmdOrCtrl+-");
  EXPECT_EQ(*menu[0].entries[2].text, "Quit corvane");
  EXPECT_EQ(menu[5].entries[0].predefined, sash::PredefinedMenuItem::Kind::About);
  EXPECT_EQ(*menu[5].entries[0].text, "About corvane");
  // An unset text differs from About, which is predefined too but brings its own text.
  EXPECT_FALSE(menu[1].entries[4].text) << "Copy keeps the toolkit's text";
}

}  // namespace
}  // namespace corvane
