#pragma once

// A capability: a named set of permissions together with the pages and
// windows it applies to.

#include <optional>
#include <string>
#include <vector>

#include "framework/access/target_platform.h"

namespace sash {

struct CapabilityRecord {
  std::string identifier;
  std::string description;
  // The grants also apply to the application's own pages.
  bool local = true;
  // Patterns of pages outside the application's own origins.
  std::vector<std::string> remote_urls;
  // Glob patterns of window labels and of web-view labels.
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  // Permission identifiers, in order.
  std::vector<std::string> permissions;
  // Absent: every platform.
  std::optional<std::vector<TargetPlatform>> platforms;

  // Empty description, local, and no patterns, permissions or platforms.
  static CapabilityRecord start(std::string identifier);

  // Each appends after the entries already in the record.
  CapabilityRecord& add_remote_url(std::string pattern);
  CapabilityRecord& add_window(std::string pattern);
  CapabilityRecord& add_webview(std::string pattern);
  CapabilityRecord& add_permission(std::string identifier);
};

}  // namespace sash
