/*
 * Converts a menu text in one left-to-right pass, doubling literal underscores so GTK shows them:
 * "A_B && &Copy" becomes "A__B & _Copy".
 */
#include "framework/mnemonic.h"

namespace sash::detail {

std::string gtk_mnemonic_label(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      out += "__";
    } else if (c == '&' && i + 1 < text.size() && text[i + 1] == '&') {
      out += '&';
      ++i;
    } else if (c == '&') {
      out += '_';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace sash::detail
