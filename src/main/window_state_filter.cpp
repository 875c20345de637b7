/*
 * Decides by the label's prefix alone; every label without the popup prefix is tracked.
 */
#include "src/main/window_state_filter.h"

#include "src/external_windows/popup_label.h"

namespace corvane {

bool should_track_window_state(std::string_view label) noexcept {
  return !external_windows::has_prefix(label, external_windows::POPUP_LABEL_PREFIX);
}

}  // namespace corvane
