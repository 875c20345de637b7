#pragma once

// The native menu as data: six submenus, each with its items in order. Setup
// turns it into framework menu objects.

#include <optional>
#include <span>
#include <string_view>

namespace corvane {

enum class MenuEntryKind {
  Shell,  // the shell's own item; its id reaches handle_menu_event
  Separator,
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
};

struct MenuEntry {
  MenuEntryKind kind;
  std::string_view id;                   // Shell only
  std::optional<std::string_view> text;  // none: the toolkit's default text
  std::optional<std::string_view> accelerator;
};

struct SubmenuLayout {
  std::string_view text;
  std::span<const MenuEntry> entries;
};

std::span<const SubmenuLayout> native_menu_layout() noexcept;

inline constexpr std::string_view ABOUT_NAME = "corvane";

}  // namespace corvane
