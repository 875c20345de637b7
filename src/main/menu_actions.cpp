/*
 * Looks up what a menu id does in a constant table, and decides when a reload turns into a trip to
 * the start page. The zoom level is kept in the page's own document style, so nothing is stored
 * here.
 */
#include "src/main/menu_actions.h"

#include <array>

namespace corvane {
namespace {

struct Entry {
  std::string_view id;
  MenuAction action;
};

// The ids must match the shell items in native_menu_layout. An unset zoom parses as NaN and falls
// back to 1, so the first zoom-in gives 1.1; the limits are 0.5 and 3.
constexpr std::array<Entry, 10> kActions = {{
    {"new", {MenuActionKind::NewWindow, {}}},
    {"home", {MenuActionKind::Home, {}}},
    {"back", {MenuActionKind::Evaluate, "history.back()"}},
    {"forward", {MenuActionKind::Evaluate, "history.forward()"}},
    {"find", {MenuActionKind::Evaluate, "window.__corvaneFind.open()"}},
    {"reload", {MenuActionKind::Reload, {}}},
    {"zoom-in",
     {MenuActionKind::Evaluate,
      "document.documentElement.style.zoom = Math.min(3, "
      "(parseFloat(document.documentElement.style.zoom) || 1) + 0.1)"}},
    {"zoom-out",
     {MenuActionKind::Evaluate,
      "document.documentElement.style.zoom = Math.max(0.5, "
      "(parseFloat(document.documentElement.style.zoom) || 1) - 0.1)"}},
    {"zoom-reset", {MenuActionKind::Evaluate, "document.documentElement.style.zoom = 1"}},
    {"devtools", {MenuActionKind::ToggleDevtools, {}}},
}};

}  // namespace

std::optional<MenuAction> menu_action_for(std::string_view id) noexcept {
  for (const auto& entry : kActions) {
    if (entry.id == id) {
      return entry.action;
    }
  }
  return std::nullopt;
}

bool reload_goes_home(std::optional<std::string_view> current_scheme) noexcept {
  return current_scheme && *current_scheme == "about";
}

}  // namespace corvane
