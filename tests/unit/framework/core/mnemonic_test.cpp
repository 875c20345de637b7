/*
 * Checks the conversion of menu labels marked with "&" into GTK's underscore form.
 */
#include "framework/mnemonic.h"

#include <gtest/gtest.h>

namespace sash::detail {
namespace {

// Literal underscores are doubled because GTK would read a single one as a mnemonic mark.
TEST(Mnemonic, AmpersandMarksTheMnemonicUnderscoresStayLiteral) {
  EXPECT_EQ(gtk_mnemonic_label("&Copy"), "_Copy");
  EXPECT_EQ(gtk_mnemonic_label("C&lose Window"), "C_lose Window");
  EXPECT_EQ(gtk_mnemonic_label("Find…"), "Find…");
  EXPECT_EQ(gtk_mnemonic_label("Save && Quit"), "Save & Quit");
  EXPECT_EQ(gtk_mnemonic_label("snake_case"), "snake__case");
  EXPECT_EQ(gtk_mnemonic_label("trailing&"), "trailing_");
}

}  // namespace
}  // namespace sash::detail
