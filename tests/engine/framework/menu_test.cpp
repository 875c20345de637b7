/*
 * Installs menus on an app and checks them through the GTK widgets a window really shows. The
 * usual path is to set the menu, build a window, find its menu bar, then compare the bar as text
 * or activate an item by its label. Chosen ids go from the menu event handler into one shared
 * list, which the tests read back. Further tests send key events through GTK's own dispatch and
 * follow the predefined items into the page and the About box.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/native.h"
#include "tests/engine/support/app_scenario.h"

namespace sash::test {
namespace {

using Kind = PredefinedMenuItem::Kind;

// The mutex guards ids, and both the event handler and copy() take it. A test gets its own copy,
// so it can compare and print the ids without holding the lock.
struct Ids {
  std::mutex mutex;
  std::vector<std::string> ids;
  std::vector<std::string> copy() {
    std::lock_guard lock(mutex);
    return ids;
  }
};

// Created on first use and shared by the handler and the tests of one process. The ids stay in the
// order in which the items were chosen.
Ids& chosen() {
  static Ids ids;
  return ids;
}

MenuEntry item(const App& app, std::string id, std::string text,
               std::optional<std::string> accelerator) {
  return *MenuItem::create(app, std::move(id), std::move(text), true, std::move(accelerator));
}

// Without a text the item gets the label of its kind, for example "_Copy" for Copy. The metadata
// goes along with each kind, and the About test reads the name and version back from it.
MenuEntry predefined(const App& app, Kind kind, std::optional<std::string> text = std::nullopt) {
  return *PredefinedMenuItem::create(app, kind, std::move(text), AboutMetadata{"corvane", "0.1.3"});
}

// The order and texts here must agree with kExpectedBar, and the six submenus with the count
// checked when the menu is replaced. The odd item asks for a key name that does not exist; it is
// expected to appear in the bar without an accelerator instead of failing.
Menu test_menu(const App& app) {
  Menu menu = *Menu::create(app);
  (void)menu.append(*Submenu::create(
      app, "File", true,
      {item(app, "new", "New Window", "CmdOrCtrl+N"), predefined(app, Kind::CloseWindow),
       predefined(app, Kind::Quit, "Quit corvane")}));
  (void)menu.append(*Submenu::create(
      app, "Edit", true,
      {predefined(app, Kind::Undo), predefined(app, Kind::Redo), predefined(app, Kind::Separator),
       predefined(app, Kind::Cut), predefined(app, Kind::Copy), predefined(app, Kind::Paste),
       predefined(app, Kind::SelectAll)}));
  (void)menu.append(*Submenu::create(
      app, "View", true,
      {item(app, "zoom-in", "Zoom In", "CmdOrCtrl+Plus"),
       item(app, "zoom-out", "Zoom Out", "CmdOrCtrl+-"),
       item(app, "zoom-reset", "Actual Size", "CmdOrCtrl+0"), predefined(app, Kind::Fullscreen),
       item(app, "devtools", "Developer Tools", std::nullopt),
       item(app, "odd", "Odd", "CmdOrCtrl+Bogus")}));
  (void)menu.append(*Submenu::create(
      app, "Navigation", true,
      {item(app, "back", "Back", "CmdOrCtrl+["), item(app, "forward", "Forward", "CmdOrCtrl+]"),
       item(app, "home", "Home", "CmdOrCtrl+Shift+H")}));
  (void)menu.append(*Submenu::create(
      app, "Window", true, {predefined(app, Kind::Minimize), predefined(app, Kind::Maximize)}));
  (void)menu.append(
      *Submenu::create(app, "Help", true, {predefined(app, Kind::About, "About corvane")}));
  return menu;
}

// Relies on the menu bar being the first child of the window's layout container, and answers null
// when the container is empty or starts with something else. Freeing the list leaves the widgets
// alone, since they belong to the container.
GtkWidget* menu_bar_of(const Window& window) {
  GtkWidget* layout = gtk_bin_get_child(GTK_BIN(native_window(window)));
  GList* children = gtk_container_get_children(GTK_CONTAINER(layout));
  GtkWidget* first = children != nullptr ? GTK_WIDGET(children->data) : nullptr;
  g_list_free(children);
  return first != nullptr && GTK_IS_MENU_BAR(first) ? first : nullptr;
}

// "label" or "label <accelerator>" for every item, submenus as "Title: a | b".
std::string describe(GtkWidget* shell) {
  std::string out;
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* node = children; node != nullptr; node = node->next) {
    GtkWidget* child = GTK_WIDGET(node->data);
    // Separators are shown as "-", so their place in the submenu is part of the comparison.
    std::string text =
        GTK_IS_SEPARATOR_MENU_ITEM(child) ? "-" : gtk_menu_item_get_label(GTK_MENU_ITEM(child));
    // GTK does not give an item's key directly. The way there goes from the widget to its
    // accelerator closures, from a closure to its group, and from the group to the key entry with
    // that same closure.
    GList* closures = gtk_widget_list_accel_closures(child);
    for (GList* c = closures; c != nullptr; c = c->next) {
      auto* closure = static_cast<GClosure*>(c->data);
      GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
      // The key found belongs to the accelerator group and must not be freed, unlike the name made
      // from it below.
      GtkAccelKey* key = gtk_accel_group_find(
          group,
          [](GtkAccelKey*, GClosure* candidate, gpointer wanted) -> gboolean {
            return candidate == wanted;
          },
          closure);
      if (key != nullptr) {
        gchar* name = gtk_accelerator_name(key->accel_key, key->accel_mods);
        text += std::string(" ") + name;
        g_free(name);
      }
    }
    g_list_free(closures);
    // A submenu is described by the same function and closed with a line break, so each title
    // starts a new line of the result.
    if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(child))) {
      text += ": " + describe(submenu) + "\n";
    }
    // The bar goes between items but not at the start or after a line break. A menu with one
    // submenu and one item gives "Only: Only <Primary>o" and a line break.
    out += (out.empty() || out.back() == '\n' ? "" : " | ") + text;
  }
  g_list_free(children);
  return out;
}

// Searches depth first and compares the whole label, with the mnemonic underscore, so Copy has to
// be asked for as "_Copy". A submenu's title is compared before its content: in a menu titled Only
// with an item Only, the title is what is found. Answers null when no label matches.
GtkMenuItem* find_item(GtkWidget* shell, std::string_view label) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  GtkMenuItem* found = nullptr;
  for (GList* node = children; node != nullptr && found == nullptr; node = node->next) {
    GtkMenuItem* child = GTK_MENU_ITEM(node->data);
    const char* text = gtk_menu_item_get_label(child);
    if (text != nullptr && label == text) {
      found = child;
    } else if (GtkWidget* submenu = gtk_menu_item_get_submenu(child)) {
      found = find_item(submenu, label);
    }
  }
  g_list_free(children);
  return found;
}

// One line for each submenu, in the form describe() writes. The keys are spelled as GTK names
// them, so CmdOrCtrl+[ reads <Primary>bracketleft here.
constexpr const char* kExpectedBar =
    "File: New Window <Primary>n | C_lose Window | Quit corvane\n"
    "Edit: Undo | Redo | - | Cu_t | _Copy | _Paste | Select _All\n"
    "View: Zoom In <Primary>plus | Zoom Out <Primary>minus | Actual Size <Primary>0 | Toggle "
    "Full Screen | Developer Tools | Odd\n"
    "Navigation: Back <Primary>bracketleft | Forward <Primary>bracketright | Home "
    "<Primary><Shift>h\n"
    "Window: _Minimize | Ma_ximize\n"
    "Help: About corvane\n";

// The handler runs for items with an id of their own. It locks the shared list while it appends,
// so a test can read the list at any time through copy().
AppBuilder recording_builder() {
  AppBuilder builder;
  builder.on_menu_event([](const App&, const MenuEvent& event) {
    std::lock_guard lock(chosen().mutex);
    chosen().ids.push_back(event.id);
  });
  return builder;
}

SASH_SCENARIO(Menus, ApplicationMenuReachesEveryWindowWithItsTextsAndAccelerators) {
  run_scenario(recording_builder(), test_context("http://127.0.0.1:9/"), [](Scenario& scenario) {
    App app = scenario.app();
    // The outer result says whether the call worked, and the optional inside it holds the menu
    // that was set before, which is empty the first time.
    Result<std::optional<Menu>> first = app.set_menu(test_menu(app));
    scenario.check(first && !first->has_value(), "no menu before");
    // Built after the menu was set, so the window has to pick up the application menu by itself.
    Result<Window> window =
        WindowBuilder(app, "main", WebviewUrl::external(*url::parse("about:blank"))).build();
    scenario.check(window.has_value(), "built");
    const std::string bar = describe(menu_bar_of(*window));
    scenario.check(bar == kExpectedBar, "menu bar:\n" + bar);

    // The id is compared straight after this line, so the handler must have run by the time the
    // activation returns.
    gtk_menu_item_activate(find_item(menu_bar_of(*window), "New Window"));
    scenario.check(chosen().copy() == std::vector<std::string>{"new"}, "activation reports the id");

    Menu replacement = *Menu::create(app);
    (void)replacement.append(
        *Submenu::create(app, "Only", true, {item(app, "only", "Only", "CmdOrCtrl+O")}));
    Result<std::optional<Menu>> previous = app.set_menu(replacement);
    // The six are File, Edit, View, Navigation, Window and Help, which shows that the menu handed
    // back is the first one with its content intact.
    scenario.check(previous && previous->has_value() && (*previous)->submenus().size() == 6,
                   "set_menu answers the previous menu");
    // The bar is looked up again instead of being kept from before, so the check also holds if the
    // replacement created a new widget.
    scenario.check(describe(menu_bar_of(*window)) == "Only: Only <Primary>o\n",
                   "an open window shows the new menu");
    scenario.pass();
  });
}

// The About box shows the name and the version and nothing else.
SASH_SCENARIO(Menus, AboutItemShowsNameAndVersionOnly) {
  run_scenario(recording_builder(), test_context("http://127.0.0.1:9/"), [](Scenario& scenario) {
    App app = scenario.app();
    (void)app.set_menu(test_menu(app));
    Result<Window> window =
        WindowBuilder(app, "main", WebviewUrl::external(*url::parse("about:blank"))).build();
    gtk_menu_item_activate(find_item(menu_bar_of(*window), "About corvane"));
    GtkAboutDialog* about = nullptr;
    // The dialog is a window of its own, not a child of the main one, so it is searched for among
    // the toplevels. The list is freed, but the windows in it are not.
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* node = toplevels; node != nullptr; node = node->next) {
      if (GTK_IS_ABOUT_DIALOG(node->data)) {
        about = GTK_ABOUT_DIALOG(node->data);
      }
    }
    g_list_free(toplevels);
    scenario.check(about != nullptr, "an About box is open");
    scenario.check(std::string(gtk_about_dialog_get_program_name(about)) == "corvane", "name");
    scenario.check(std::string(gtk_about_dialog_get_version(about)) == "0.1.3", "version");
    // GTK's getters answer null for a field that was never set, which is how the test tells an
    // absent text from a shown one.
    scenario.check(gtk_about_dialog_get_comments(about) == nullptr &&
                       gtk_about_dialog_get_website(about) == nullptr &&
                       gtk_about_dialog_get_authors(about) == nullptr &&
                       gtk_about_dialog_get_copyright(about) == nullptr,
                   "nothing but name and version");
    scenario.check(chosen().copy().empty(), "predefined items report no id");
    scenario.pass();
  });
}

// The predefined editing items act on the page; closing the last window ends the run.
SASH_SCENARIO(Menus, PredefinedItemsEditThePageAndCloseTheWindow) {
  run_scenario(recording_builder(), test_context("http://127.0.0.1:9/"), [](Scenario& scenario) {
    App app = scenario.app();
    (void)app.set_menu(test_menu(app));
    // Field a starts with the text "copied" and the focus, and b starts empty. If Select All, Copy
    // and Paste reach the page, b ends up holding "copied".
    auto page = url::parse(
        "data:text/html,<input id=a value=copied><input id=b><script>a.focus()</script>");
    build_and_wait(
        scenario, WindowBuilder(app, "main", WebviewUrl::external(*page)),
        [&scenario](Window window) {
          GtkWidget* bar = menu_bar_of(window);
          gtk_menu_item_activate(find_item(bar, "Select _All"));
          gtk_menu_item_activate(find_item(bar, "_Copy"));
          // Paste waits for the script's answer, because by then the focus has moved to b. Sent
          // earlier, it could land in field a.
          evaluate(window, "b.focus(); return true;", [&scenario, window](Result<nlohmann::json>) {
            gtk_menu_item_activate(find_item(menu_bar_of(window), "_Paste"));
            scenario.when(
                [window] {
                  // The page answers after this condition has returned, so a poll normally reports
                  // what an earlier one learned. The flag is static to outlive the call and to be
                  // reachable from the callback, which captures nothing.
                  static bool pasted = false;
                  evaluate(window, "return b.value;", [](Result<nlohmann::json> value) {
                    pasted = value && *value == "copied";
                  });
                  return pasted;
                },
                [window] {
                  // There is no pass() in this test. The run is expected to end because its last
                  // window closes.
                  gtk_menu_item_activate(find_item(menu_bar_of(window), "C_lose Window"));
                });
          });
        });
  });
}

// A key press as GDK delivers it from the X server: the hardware key code and
// level of the key that types `keyval`, so GTK's own accelerator matching
// runs (Shift is part of typing "+" on the usual layouts).
void press(GtkWidget* toplevel, guint keyval, GdkModifierType modifiers) {
  GdkDisplay* display = gtk_widget_get_display(toplevel);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // One key value can be typed in several ways, and the first entry is used. When the keymap has
  // no entry, the function returns without sending anything, and the test then notices the missing
  // id.
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
  if (count == 0) {
    return;
  }
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  // The event owns a reference to its window and gives it up in gdk_event_free, so one is added
  // here. The window must already be realized, which is why the caller goes through
  // build_and_wait.
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(toplevel)));
  event->key.time = GDK_CURRENT_TIME;
  event->key.keyval = keyval;
  // Level 1 is the shifted level of a key. Where "+" sits above "=", Ctrl and plus are sent as
  // Ctrl, Shift and that key, as a person would press them.
  event->key.state = modifiers | (keys[0].level == 1 ? GDK_SHIFT_MASK : 0);
  event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
  event->key.group = static_cast<guint8>(keys[0].group);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  // The entries can go only now, after the level, key code and group have been copied into the
  // event.
  g_free(keys);
  // Dispatches the event directly instead of queueing it, so the key has been handled when press()
  // returns.
  gtk_main_do_event(event);
  gdk_event_free(event);
}

SASH_SCENARIO(Menus, AcceleratorsReachTheMenuHandler) {
  run_scenario(recording_builder(), test_context("http://127.0.0.1:9/"), [](Scenario& scenario) {
    App app = scenario.app();
    (void)app.set_menu(test_menu(app));
    WindowBuilder builder(app, "main", WebviewUrl::external(*url::parse("about:blank")));
    build_and_wait(scenario, builder, [&scenario](Window window) {
      GtkWidget* toplevel = GTK_WIDGET(native_window(window));
      const auto ctrl = GDK_CONTROL_MASK;
      press(toplevel, GDK_KEY_h, static_cast<GdkModifierType>(ctrl | GDK_SHIFT_MASK));
      press(toplevel, GDK_KEY_n, ctrl);
      press(toplevel, GDK_KEY_plus, ctrl);
      press(toplevel, GDK_KEY_minus, ctrl);
      press(toplevel, GDK_KEY_0, ctrl);
      press(toplevel, GDK_KEY_bracketleft, ctrl);
      press(toplevel, GDK_KEY_bracketright, ctrl);
      press(toplevel, GDK_KEY_o, ctrl);  // no item has it
      // The ids are listed in the order of the presses above. Eight keys are pressed and seven ids
      // are expected, since the last key belongs to no item.
      const std::vector<std::string> want = {"home",       "new",  "zoom-in", "zoom-out",
                                             "zoom-reset", "back", "forward"};
      // Read without waiting, because each press was dispatched before the next line ran.
      const std::vector<std::string> got = chosen().copy();
      std::string text;
      for (const std::string& id : got) {
        text += id + " ";
      }
      scenario.check(got == want, "ids: " + text);
      scenario.pass();
    });
  });
}

}  // namespace
}  // namespace sash::test
