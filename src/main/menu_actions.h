#pragma once

// What each of the shell's own menu item ids does.

#include <optional>
#include <string_view>

namespace corvane {

enum class MenuActionKind {
  NewWindow,  // needs no focused window
  Home,       // navigate to the start page
  Evaluate,   // run `script` in the focused window
  Reload,     // home from an about page, else location.reload()
  ToggleDevtools,
};

struct MenuAction {
  MenuActionKind kind;
  std::string_view script;  // Evaluate only
};

inline constexpr std::string_view RELOAD_SCRIPT = "location.reload()";

// Ids compare byte for byte; an unknown id has no action.
std::optional<MenuAction> menu_action_for(std::string_view id) noexcept;

// Reload of an about page goes to the start page instead.
bool reload_goes_home(std::optional<std::string_view> current_scheme) noexcept;

}  // namespace corvane
