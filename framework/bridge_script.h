#pragma once

// The page side of page commands, injected into every frame at document
// start: window.__sash.invoke, the developer-tools hotkey and window-drag
// regions.

#include <string_view>

namespace sash::detail {

std::string_view bridge_script() noexcept;

}  // namespace sash::detail
