#pragma once

// Menus are descriptions: creating them touches no toolkit object, so it
// works on any thread. The application menu is turned into a GTK menu bar in
// every window; choosing one of the app's own items reports its id to the
// menu-event handler on the main thread.
//
// Texts mark the mnemonic with "&" ("&Copy"). Accelerator texts join modifiers
// and one key with "+", case-insensitively: modifiers "CmdOrCtrl" (Control
// here), "Ctrl"/"Control", "Shift", "Alt"; keys are one character ("N", "0",
// "-", "=", "[", "]") or a name ("Plus", "Minus", "F1".."F12", "Escape", ...).
// A text that does not parse gives an item without accelerator.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/error.h"

namespace sash {

class App;

struct AboutMetadata {
  std::optional<std::string> name;
  std::optional<std::string> version;
};

class MenuItem {
 public:
  static Result<MenuItem> create(const App& app, std::string id, std::string text, bool enabled,
                                 std::optional<std::string> accelerator);

  const std::string& id() const noexcept { return id_; }
  const std::string& text() const noexcept { return text_; }
  bool enabled() const noexcept { return enabled_; }
  const std::optional<std::string>& accelerator() const noexcept { return accelerator_; }

 private:
  MenuItem() = default;
  std::string id_;
  std::string text_;
  bool enabled_ = true;
  std::optional<std::string> accelerator_;
};

class PredefinedMenuItem {
 public:
  enum class Kind {
    CloseWindow,
    Quit,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    Fullscreen,
    Minimize,
    Maximize,
    About,
    Separator,
  };

  // Without a text the item shows its kind's default text.
  static Result<PredefinedMenuItem> create(const App& app, Kind kind,
                                           std::optional<std::string> text = std::nullopt,
                                           std::optional<AboutMetadata> about = std::nullopt);

  Kind kind() const noexcept { return kind_; }
  const std::string& text() const noexcept { return text_; }
  const AboutMetadata& about() const noexcept { return about_; }

 private:
  PredefinedMenuItem() = default;
  Kind kind_ = Kind::Separator;
  std::string text_;
  AboutMetadata about_;
};

// The default text of a predefined kind ("&Copy"; empty for a separator).
std::string default_text(PredefinedMenuItem::Kind kind);

class Submenu;
using MenuEntry = std::variant<MenuItem, PredefinedMenuItem, Submenu>;

class Submenu {
 public:
  static Result<Submenu> create(const App& app, std::string text, bool enabled,
                                std::vector<MenuEntry> items);

  const std::string& text() const noexcept { return text_; }
  bool enabled() const noexcept { return enabled_; }
  const std::vector<MenuEntry>& items() const noexcept { return *items_; }

 private:
  Submenu() = default;
  std::string text_;
  bool enabled_ = true;
  std::shared_ptr<std::vector<MenuEntry>> items_;
};

// A menu bar: submenus in the order they were appended.
class Menu {
 public:
  static Result<Menu> create(const App& app);

  Result<void> append(Submenu submenu);
  const std::vector<Submenu>& submenus() const noexcept { return *submenus_; }

 private:
  Menu() = default;
  std::shared_ptr<std::vector<Submenu>> submenus_;
};

}  // namespace sash
