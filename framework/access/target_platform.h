#pragma once

// The platforms a capability or permission can be limited to.

#include <optional>
#include <vector>

namespace sash {

enum class TargetPlatform { Linux, Macos, Windows, Android, Ios };

inline constexpr TargetPlatform kRunningPlatform = TargetPlatform::Linux;

// An absent list means every platform.
bool holds_running_platform(const std::optional<std::vector<TargetPlatform>>& platforms);

}  // namespace sash
