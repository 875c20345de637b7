#pragma once

// The page side of page commands, both injected into every frame at document
// start. The relay runs in the isolated script world "sash", where the page's
// scripts cannot reach: it alone talks to the shell, names the frame's origin
// as the engine sees it, and owns the developer-tools hotkey and the
// window-drag regions. The page's world gets window.__sash.invoke, which hands
// each call to the relay as an event on the frame's own window.

#include <string_view>

namespace sash::detail {

// The script world and the script message handler, both "sash".
inline constexpr const char* kBridgeWorld = "sash";

std::string_view bridge_script() noexcept;
std::string_view bridge_relay_script() noexcept;

}  // namespace sash::detail
