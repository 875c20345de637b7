/*
 * Turns a shortcut text into one GDK key value and a modifier mask. parse_accelerator walks the
 * text from left to right, splitting it at "+": each part before the last must name a modifier and
 * the last must name a key. One unknown part rejects the whole text.
 */
#include "framework/accelerator.h"

#include <array>
#include <string>
#include <utility>

namespace sash::detail {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = g_ascii_tolower(c);
  }
  return out;
}

// Expects a name already in lower case; synonyms share a mask, so "cmdorctrl" and "ctrl" give the
// same result.
std::optional<GdkModifierType> modifier_named(const std::string& name) {
  if (name == "cmdorctrl" || name == "commandorcontrol" || name == "ctrl" || name == "control") {
    return GDK_CONTROL_MASK;
  }
  if (name == "shift") {
    return GDK_SHIFT_MASK;
  }
  if (name == "alt" || name == "option") {
    return GDK_MOD1_MASK;
  }
  if (name == "super" || name == "meta") {
    return GDK_SUPER_MASK;
  }
  return std::nullopt;
}

constexpr std::array<std::pair<std::string_view, guint>, 21> kNamedKeys{{
    {"plus", GDK_KEY_plus},     {"minus", GDK_KEY_minus},    {"space", GDK_KEY_space},
    {"tab", GDK_KEY_Tab},       {"enter", GDK_KEY_Return},   {"return", GDK_KEY_Return},
    {"escape", GDK_KEY_Escape}, {"esc", GDK_KEY_Escape},     {"backspace", GDK_KEY_BackSpace},
    {"delete", GDK_KEY_Delete}, {"insert", GDK_KEY_Insert},  {"home", GDK_KEY_Home},
    {"end", GDK_KEY_End},       {"pageup", GDK_KEY_Page_Up}, {"pagedown", GDK_KEY_Page_Down},
    {"up", GDK_KEY_Up},         {"down", GDK_KEY_Down},      {"left", GDK_KEY_Left},
    {"right", GDK_KEY_Right},   {"arrowup", GDK_KEY_Up},     {"arrowdown", GDK_KEY_Down},
}};

std::optional<guint> key_named(std::string_view original, const std::string& name) {
  if (original.size() == 1) {
    const unsigned char c = static_cast<unsigned char>(original[0]);
    // A blank or control character is refused, so the space bar has to be written as "space".
    if (c < 0x21 || c > 0x7e) {
      return std::nullopt;
    }
    // "H" and "h" give the same key value; a capital letter does not imply Shift, which must be
    // named.
    return gdk_keyval_to_lower(gdk_unicode_to_keyval(c));
  }
  for (const auto& [key_name, key] : kNamedKeys) {
    if (name == key_name) {
      return key;
    }
  }
  // "f12" gives 12 and so GDK_KEY_F1 + 11, while "f0" and "f25" fail the range test. A lone "f"
  // was already taken as the letter.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int number = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (!g_ascii_isdigit(name[i])) {
        return std::nullopt;
      }
      number = number * 10 + (name[i] - '0');
    }
    if (number >= 1 && number <= 24) {
      return GDK_KEY_F1 + static_cast<guint>(number - 1);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  GdkModifierType modifiers = static_cast<GdkModifierType>(0);
  std::size_t start = 0;
  for (;;) {
    std::size_t plus = text.find('+', start);
    // A "+" right at the end is the key itself ("Ctrl++").
    if (plus == text.size() - 1 && plus == start) {
      // In "Ctrl++" the second round starts at 5 and finds the "+" at 5, so the remaining "+" is
      // read as the key.
      plus = std::string_view::npos;
    }
    std::string_view part =
        text.substr(start, plus == std::string_view::npos ? plus : plus - start);
    // "Ctrl+" and "Ctrl++H" both end here, since each leaves an empty part after a separator.
    if (part.empty()) {
      return std::nullopt;
    }
    if (plus == std::string_view::npos) {
      std::optional<guint> key = key_named(part, lower(part));
      if (!key) {
        return std::nullopt;
      }
      return Accelerator{*key, modifiers};
    }
    std::optional<GdkModifierType> modifier = modifier_named(lower(part));
    if (!modifier) {
      return std::nullopt;
    }
    modifiers = static_cast<GdkModifierType>(modifiers | *modifier);
    start = plus + 1;
  }
}

}  // namespace sash::detail
