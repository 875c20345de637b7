/*
 * Builds the menu descriptions as plain values, without calling the toolkit. Item lists sit behind
 * shared pointers, so copies of a Submenu or Menu refer to one list, while texts and flags are
 * copied with each object.
 */
#include "framework/menu.h"

#include "framework/app.h"

namespace sash {

Result<MenuItem> MenuItem::create(const App& app, std::string id, std::string text, bool enabled,
                                  std::optional<std::string> accelerator) {
  (void)app;
  // The id is what a menu event reports, so an item without one could not be told apart by the
  // handlers.
  if (id.empty()) {
    return fail("a menu item id must not be empty");
  }
  MenuItem item;
  item.id_ = std::move(id);
  item.text_ = std::move(text);
  item.enabled_ = enabled;
  item.accelerator_ = std::move(accelerator);
  return item;
}

// The "&" marks the mnemonic letter: "Cu&t" underlines the t once the text is turned into a label.
std::string default_text(PredefinedMenuItem::Kind kind) {
  using Kind = PredefinedMenuItem::Kind;
  switch (kind) {
    case Kind::CloseWindow:
      return "C&lose Window";
    case Kind::Quit:
      return "&Quit";
    case Kind::Undo:
      return "Undo";
    case Kind::Redo:
      return "Redo";
    case Kind::Cut:
      return "Cu&t";
    case Kind::Copy:
      return "&Copy";
    case Kind::Paste:
      return "&Paste";
    case Kind::SelectAll:
      return "Select &All";
    case Kind::Fullscreen:
      return "Toggle Full Screen";
    case Kind::Minimize:
      return "&Minimize";
    case Kind::Maximize:
      return "Ma&ximize";
    case Kind::About:
      return "&About";
    case Kind::Separator:
      return "";
  }
  // Reached only with a value outside the enumerators; the switch has no default case.
  return "";
}

Result<PredefinedMenuItem> PredefinedMenuItem::create(const App& app, Kind kind,
                                                      std::optional<std::string> text,
                                                      std::optional<AboutMetadata> about) {
  (void)app;
  PredefinedMenuItem item;
  item.kind_ = kind;
  // Only a missing text selects the default; a given empty text is kept as it is.
  item.text_ = text ? std::move(*text) : default_text(kind);
  if (about) {
    item.about_ = std::move(*about);
  }
  return item;
}

Result<Submenu> Submenu::create(const App& app, std::string text, bool enabled,
                                std::vector<MenuEntry> items) {
  (void)app;
  Submenu submenu;
  submenu.text_ = std::move(text);
  submenu.enabled_ = enabled;
  // The pointer also makes the nesting possible: MenuEntry contains Submenu, so a Submenu cannot
  // hold entries directly by value.
  submenu.items_ = std::make_shared<std::vector<MenuEntry>>(std::move(items));
  return submenu;
}

Result<Menu> Menu::create(const App& app) {
  (void)app;
  Menu menu;
  // Created at once, even if empty, because append() and submenus() dereference the pointer
  // without a test.
  menu.submenus_ = std::make_shared<std::vector<Submenu>>();
  return menu;
}

Result<void> Menu::append(Submenu submenu) {
  // The list is shared, so copies of this Menu see the new submenu too.
  submenus_->push_back(std::move(submenu));
  return {};
}

}  // namespace sash
