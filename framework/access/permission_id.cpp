/*
 * Splits a permission identifier into manifest key and name, checking both against one small
 * character set.
 */
#include "framework/access/permission_id.h"

#include <algorithm>

namespace sash {
namespace {

constexpr bool is_name_char(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool is_name(std::string_view part) {
  return !part.empty() && std::all_of(part.begin(), part.end(), is_name_char);
}

// Checks the key part by part; in "core::app" the middle part is empty, so the key fails.
bool is_key(std::string_view key) {
  while (true) {
    const std::size_t colon = key.find(':');
    if (!is_name(key.substr(0, colon))) {
      return false;
    }
    if (colon == std::string_view::npos) {
      return true;
    }
    key.remove_prefix(colon + 1);
  }
}

}  // namespace

Result<PermissionId> parse_permission_id(std::string_view text) {
  // The last colon separates the two, because only the key may hold colons: "core:webview:allow-x"
  // gives "core:webview" and "allow-x".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    if (!is_name(text)) {
      return fail("invalid permission identifier \"" + std::string(text) + "\"");
    }
    return PermissionId{std::string(kAppManifestKey), std::string(text)};
  }
  const std::string_view key = text.substr(0, colon);
  const std::string_view name = text.substr(colon + 1);
  if (!is_key(key) || !is_name(name)) {
    return fail("invalid permission identifier \"" + std::string(text) + "\"");
  }
  return PermissionId{std::string(key), std::string(name)};
}

}  // namespace sash
