#pragma once

// Accelerator texts ("CmdOrCtrl+Shift+H", "CmdOrCtrl+Plus") as GDK key values
// and modifiers.

#include <gdk/gdk.h>

#include <optional>
#include <string_view>

namespace sash::detail {

struct Accelerator {
  guint key;  // lower case for letters, as GTK's accelerator tables expect
  GdkModifierType modifiers;
};

// Nothing for a text that does not name exactly one known key.
std::optional<Accelerator> parse_accelerator(std::string_view text);

}  // namespace sash::detail
