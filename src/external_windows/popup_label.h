#pragma once

// Labels of sign-in popups: "external-popup-<parent label>-<number>".

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::external_windows {

inline constexpr std::string_view POPUP_LABEL_PREFIX = "external-popup-";

std::string popup_label(std::string_view parent_label, std::uint64_t number);

// The prefix that every popup of `parent_label` begins with. The closing "-"
// keeps window-1's popups apart from window-12's.
std::string child_popup_prefix(std::string_view parent_label);

// Byte-wise, case-sensitive.
bool has_prefix(std::string_view label, std::string_view prefix) noexcept;

}  // namespace corvane::external_windows
