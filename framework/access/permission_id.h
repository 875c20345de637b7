#pragma once

// Permission identifiers: "<manifest key>:<name>", where the key may itself
// hold colons ("core:webview:allow-internal-toggle-devtools"), or a bare name
// of the application's own manifest ("allow-record-diagnostic").

#include <string>
#include <string_view>

#include "framework/error.h"

namespace sash {

inline constexpr std::string_view kAppManifestKey = "__app-acl__";

struct PermissionId {
  std::string manifest;  // kAppManifestKey for a bare name
  std::string name;

  bool operator==(const PermissionId&) const = default;
};

// Fails on an empty key or name, or on a character outside
// lower-case ASCII letters, digits, "-" and "_" (":" between key parts).
Result<PermissionId> parse_permission_id(std::string_view text);

}  // namespace sash
