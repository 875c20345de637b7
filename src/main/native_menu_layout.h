#pragma once

// The native menu as data: six submenus, each with its items in order. Setup
// turns it into framework menu items.

#include <optional>
#include <span>
#include <string_view>

#include "framework/menu.h"

namespace corvane {

struct MenuItemLayout {
  // None: the shell's own item, whose id reaches handle_menu_event.
  std::optional<sash::PredefinedMenuItem::Kind> predefined;
  std::string_view id;
  // None: the toolkit's default text for the predefined kind.
  std::optional<std::string_view> text;
  std::optional<std::string_view> accelerator;
};

struct SubmenuLayout {
  std::string_view text;
  std::span<const MenuItemLayout> entries;
};

std::span<const SubmenuLayout> native_menu_layout() noexcept;

// The About box's name; its version is the package version.
inline constexpr std::string_view ABOUT_NAME = "corvane";

}  // namespace corvane
