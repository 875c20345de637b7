#pragma once

// The run-time access authority: manifests plus the resolved table, checked
// for every page command. Thread-safe: the table is read and changed under
// its lock; the manifests and the flag never change.

#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "framework/access/access_table.h"
#include "framework/access/caller_origin.h"
#include "framework/access/capability.h"
#include "framework/access/manifest.h"
#include "framework/error.h"

namespace sash {

// One page command as the IPC layer sees it.
struct CommandCall {
  std::string_view command;     // the command key
  std::string_view window;      // label of the calling window
  std::string_view webview;     // label of the calling web view
  std::string_view caller_url;  // serialized URL of the caller's origin or page
  CallerOrigin origin;          // from classify_caller
};

class AccessAuthority {
 public:
  // `check_app_commands`: the application's own commands from local pages go
  // through the check too (otherwise they are allowed to local pages).
  AccessAuthority(ManifestMap manifests, ResolvedAccessTable table, bool check_app_commands);
  AccessAuthority(const AccessAuthority&) = delete;
  AccessAuthority& operator=(const AccessAuthority&) = delete;

  // Resolves the capability against the manifests and adds its grants; fails,
  // adding nothing, when it references an unknown manifest or permission.
  Result<void> add_capability(const CapabilityRecord& capability);

  // Denied grants first, then the allowed grants of the key in order: the
  // first one whose origin and window (or web view) match allows the call.
  // The error names the command.
  Result<void> check(const CommandCall& call) const;

  // Whether any manifest names the command key; the commands no manifest
  // names exist nowhere.
  bool knows(std::string_view command) const { return known_commands_.contains(command); }

  bool checks_app_commands() const { return check_app_commands_; }
  ResolvedAccessTable table() const;  // a copy, for inspection
  // Never changes after construction.
  const ManifestMap& manifests() const { return manifests_; }

 private:
  const ManifestMap manifests_;
  const std::set<std::string, std::less<>> known_commands_;
  const bool check_app_commands_;
  mutable std::mutex mutex_;
  ResolvedAccessTable table_;
};

}  // namespace sash
