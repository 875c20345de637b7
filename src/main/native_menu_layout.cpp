#include "src/main/native_menu_layout.h"

#include <array>

namespace corvane {
namespace {

using K = MenuEntryKind;

constexpr MenuEntry shell(std::string_view id, std::string_view text,
                          std::optional<std::string_view> accelerator) {
  return {K::Shell, id, text, accelerator};
}

constexpr MenuEntry predefined(MenuEntryKind kind,
                               std::optional<std::string_view> text = std::nullopt) {
  return {kind, {}, text, std::nullopt};
}

constexpr std::array kFile = {
    shell("new", "New Window", "CmdOrCtrl+N"),
    predefined(K::CloseWindow),
    predefined(K::Quit, "Quit corvane"),
};

constexpr std::array kEdit = {
    predefined(K::Undo),      predefined(K::Redo),      predefined(K::Separator),
    predefined(K::Cut),       predefined(K::Copy),      predefined(K::Paste),
    predefined(K::SelectAll), predefined(K::Separator), shell("find", "Find\u2026", "CmdOrCtrl+F"),
};

constexpr std::array kView = {
    shell("reload", "Reload", "CmdOrCtrl+R"),
    predefined(K::Separator),
    shell("zoom-in", "Zoom In", "CmdOrCtrl+Plus"),
    shell("zoom-out", "Zoom Out", "CmdOrCtrl+-"),
    shell("zoom-reset", "Actual Size", "CmdOrCtrl+0"),
    predefined(K::Separator),
    predefined(K::Fullscreen),
    predefined(K::Separator),
    shell("devtools", "Developer Tools", std::nullopt),
};

constexpr std::array kNavigation = {
    shell("back", "Back", "CmdOrCtrl+["),
    shell("forward", "Forward", "CmdOrCtrl+]"),
    shell("home", "Home", "CmdOrCtrl+Shift+H"),
};

constexpr std::array kWindow = {
    predefined(K::Minimize),
    predefined(K::Maximize),
    predefined(K::CloseWindow),
};

constexpr std::array kHelp = {
    predefined(K::About, "About corvane"),
};

constexpr std::array<SubmenuLayout, 6> kMenu = {{
    {"File", kFile},
    {"Edit", kEdit},
    {"View", kView},
    {"Navigation", kNavigation},
    {"Window", kWindow},
    {"Help", kHelp},
}};

}  // namespace

std::span<const SubmenuLayout> native_menu_layout() noexcept {
  return kMenu;
}

}  // namespace corvane
