#pragma once

// The text of the window-state file: one JSON object whose keys are storage
// keys and whose values hold the saved fields of one window.

#include <expected>
#include <string>
#include <string_view>

#include "framework/plugins/window_state/saved_window.h"

namespace sash::plugins::window_state {

std::string serialize_state(const StateMap& windows);

// Fails with a description when the text is not such an object or a field has
// the wrong type or an impossible value.
std::expected<StateMap, std::string> parse_state(std::string_view text);

}  // namespace sash::plugins::window_state
