/*
 * Describes the menu in constant arrays, one for each submenu, gathered in kMenu and handed out as
 * a span. The arrays have static storage, so the spans and string views stay valid for the whole
 * run. An item is either a shell item with its own id or a predefined kind, and the two helpers
 * keep these shapes apart.
 */
#include "src/main/native_menu_layout.h"

#include <array>

namespace corvane {
namespace {

using Kind = sash::PredefinedMenuItem::Kind;

// Takes `text` as a plain view because build_entry dereferences a shell item's text without
// testing it.
constexpr MenuItemLayout shell(std::string_view id, std::string_view text,
                               std::optional<std::string_view> accelerator) {
  return {std::nullopt, id, text, accelerator};
}

constexpr MenuItemLayout predefined(Kind kind,
                                    std::optional<std::string_view> text = std::nullopt) {
  return {kind, {}, text, std::nullopt};
}

constexpr std::array kFile = {
    shell("new", "New Window", "CmdOrCtrl+N"),
    predefined(Kind::CloseWindow),
    predefined(Kind::Quit, "Quit corvane"),
};

constexpr std::array kEdit = {
    predefined(Kind::Undo),
    predefined(Kind::Redo),
    predefined(Kind::Separator),
    predefined(Kind::Cut),
    predefined(Kind::Copy),
    predefined(Kind::Paste),
    predefined(Kind::SelectAll),
    predefined(Kind::Separator),
    shell("find", "Find\u2026", "CmdOrCtrl+F"),
};

// The zoom-in key is spelled out as Plus, since the + sign already joins the keys of an
// accelerator.
constexpr std::array kView = {
    shell("reload", "Reload", "CmdOrCtrl+R"),
    predefined(Kind::Separator),
    shell("zoom-in", "Zoom In", "CmdOrCtrl+Plus"),
    shell("zoom-out", "Zoom Out", "CmdOrCtrl+-"),
    shell("zoom-reset", "Actual Size", "CmdOrCtrl+0"),
    predefined(Kind::Separator),
    predefined(Kind::Fullscreen),
    predefined(Kind::Separator),
    shell("devtools", "Developer Tools", std::nullopt),
};

constexpr std::array kNavigation = {
    shell("back", "Back", "CmdOrCtrl+["),
    shell("forward", "Forward", "CmdOrCtrl+]"),
    shell("home", "Home", "CmdOrCtrl+Shift+H"),
};

constexpr std::array kWindow = {
    predefined(Kind::Minimize),
    predefined(Kind::Maximize),
    predefined(Kind::CloseWindow),
};

constexpr std::array kHelp = {
    predefined(Kind::About, "About corvane"),
};

// The size is written by hand here, unlike in the item arrays. A row too many does not compile,
// but a row too few leaves a nameless, empty submenu at the end.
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
