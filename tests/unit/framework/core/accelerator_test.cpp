/*
 * Checks that a menu's accelerator text is turned into one GDK key and a modifier mask, or into no
 * value when the text does not fit.
 */
#include "framework/accelerator.h"

#include <gtest/gtest.h>

namespace sash::detail {
namespace {

struct Case {
  const char* text;
  guint key;
  GdkModifierType modifiers;
};

constexpr auto kCtrl = GDK_CONTROL_MASK;
constexpr auto kCtrlShift = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);

// Names are read without regard to case, and Shift only adds its mask: "Shift+H" still gives the
// lower-case key h. In "Ctrl++" the first plus separates and the second is the key.
TEST(Accelerator, ParsesTheMenusTexts) {
  const Case cases[] = {
      {"CmdOrCtrl+N", GDK_KEY_n, kCtrl},
      {"CmdOrCtrl+Shift+H", GDK_KEY_h, kCtrlShift},
      {"cmdorctrl+shift+h", GDK_KEY_h, kCtrlShift},
      {"CmdOrCtrl+Plus", GDK_KEY_plus, kCtrl},
      {"CmdOrCtrl+-", GDK_KEY_minus, kCtrl},
      {"CmdOrCtrl+Minus", GDK_KEY_minus, kCtrl},
      {"CmdOrCtrl+=", GDK_KEY_equal, kCtrl},
      {"CmdOrCtrl+0", GDK_KEY_0, kCtrl},
      {"CmdOrCtrl+[", GDK_KEY_bracketleft, kCtrl},
      {"CmdOrCtrl+]", GDK_KEY_bracketright, kCtrl},
      {"Ctrl++", GDK_KEY_plus, kCtrl},
      {"Alt+F4", GDK_KEY_F4, GDK_MOD1_MASK},
      {"F11", GDK_KEY_F11, static_cast<GdkModifierType>(0)},
  };
  for (const Case& c : cases) {
    std::optional<Accelerator> parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed->key, c.key) << c.text;
    EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
  }
}

// A single trailing plus leaves the key missing, while "CmdOrCtrl++N" names two keys, plus and N.
TEST(Accelerator, RejectsTextsWithoutExactlyOneKnownKey) {
  for (const char* text : {"", "CmdOrCtrl", "CmdOrCtrl+", "CmdOrCtrl+Bogus", "Hyper+N",
                           "CmdOrCtrl+N+M", "CmdOrCtrl++N", "CmdOrCtrl+F25", "CmdOrCtrl+é"}) {
    EXPECT_FALSE(parse_accelerator(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace sash::detail
