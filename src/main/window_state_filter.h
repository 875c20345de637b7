#pragma once

#include <string_view>

namespace corvane {

// The window-state plugin's filter: popups are never saved or restored.
bool should_track_window_state(std::string_view label) noexcept;

}  // namespace corvane
