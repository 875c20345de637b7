/*
 * Decides whether a window is tracked and under which key. The denylist and the filter see the
 * window's label, not the mapped key: if "main" maps to "shared", denying "shared" does not stop
 * "main".
 */
#include "framework/plugins/window_state/window_state_options.h"

#include <algorithm>

namespace sash::plugins::window_state {

std::optional<std::string> storage_key(const WindowStateOptions& options, std::string_view label) {
  if (std::ranges::find(options.denylist, label) != options.denylist.end()) {
    return std::nullopt;
  }
  // An empty std::function throws when called, so it is tested first.
  if (options.filter && !options.filter(label)) {
    return std::nullopt;
  }
  if (auto mapped = options.label_map.find(label); mapped != options.label_map.end()) {
    return mapped->second;
  }
  return std::string(label);
}

bool restores_when_built(const WindowStateOptions& options, std::string_view label) {
  return storage_key(options, label).has_value() &&
         std::ranges::find(options.skip_initial_restore, label) ==
             options.skip_initial_restore.end();
}

}  // namespace sash::plugins::window_state
