/*
 * Builds popup labels on top of child_popup_prefix, so that has_prefix with a parent's prefix
 * matches the labels popup_label made for it: "main" and 3 give external-popup-main-3.
 */
#include "src/external_windows/popup_label.h"

namespace corvane::external_windows {

std::string popup_label(std::string_view parent_label, std::uint64_t number) {
  return child_popup_prefix(parent_label) + std::to_string(number);
}

std::string child_popup_prefix(std::string_view parent_label) {
  std::string prefix(POPUP_LABEL_PREFIX);
  prefix += parent_label;
  prefix += '-';
  return prefix;
}

bool has_prefix(std::string_view label, std::string_view prefix) noexcept {
  return label.size() >= prefix.size() && label.substr(0, prefix.size()) == prefix;
}

}  // namespace corvane::external_windows
