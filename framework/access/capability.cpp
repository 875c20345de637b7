/*
 * Builds a capability record by chained calls that start from a named, otherwise default record.
 * Texts are stored as given, without a syntax check.
 */
#include "framework/access/capability.h"

#include <utility>

namespace sash {

CapabilityRecord CapabilityRecord::start(std::string identifier) {
  CapabilityRecord record;
  record.identifier = std::move(identifier);
  return record;
}

// Returns the record itself; a chain begun on the temporary from start must be copied before the
// statement ends.
CapabilityRecord& CapabilityRecord::add_remote_url(std::string pattern) {
  remote_urls.push_back(std::move(pattern));
  return *this;
}

CapabilityRecord& CapabilityRecord::add_window(std::string pattern) {
  windows.push_back(std::move(pattern));
  return *this;
}

CapabilityRecord& CapabilityRecord::add_webview(std::string pattern) {
  webviews.push_back(std::move(pattern));
  return *this;
}

CapabilityRecord& CapabilityRecord::add_permission(std::string identifier) {
  permissions.push_back(std::move(identifier));
  return *this;
}

}  // namespace sash
