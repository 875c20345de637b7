/*
 * A missing list admits the running platform, while an empty list admits none.
 */
#include "framework/access/target_platform.h"

#include <algorithm>

namespace sash {

bool holds_running_platform(const std::optional<std::vector<TargetPlatform>>& platforms) {
  return !platforms || std::ranges::find(*platforms, kRunningPlatform) != platforms->end();
}

}  // namespace sash
