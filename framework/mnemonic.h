#pragma once

// Menu texts mark their mnemonic with "&" ("&Copy", "&&" for a literal "&");
// GTK marks it with "_".

#include <string>
#include <string_view>

namespace sash::detail {

std::string gtk_mnemonic_label(std::string_view text);

}  // namespace sash::detail
