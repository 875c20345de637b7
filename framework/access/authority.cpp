/*
 * Decides whether a page may run a command by looking up its key in two grant maps. In check, a
 * matching denied grant wins over any allowed one, and a call that nothing matches is refused.
 * add_capability can change the table at run time, so both hold the mutex while they use it.
 */
#include "framework/access/authority.h"

#include <algorithm>
#include <string>
#include <utility>

#include "framework/access/resolve_capability.h"

namespace sash {
namespace {

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  return std::ranges::any_of(
      patterns, [label](const GlobPattern& pattern) { return pattern.matches(label); });
}

// A grant with a remote pattern never serves a local page, nor one without it a remote page. After
// that, a window or a web view match is enough: a grant for window "main" covers every web view in
// it, and one with both lists empty covers nothing.
bool applies(const CommandGrant& grant, const CommandCall& call) {
  const bool origin_matches = grant.remote_url ? call.origin == CallerOrigin::Remote &&
                                                     grant.remote_url->matches(call.caller_url)
                                               : call.origin == CallerOrigin::Local;
  return origin_matches &&
         (any_matches(grant.windows, call.window) || any_matches(grant.webviews, call.webview));
}

bool any_applies(const GrantMap& grants, const CommandCall& call) {
  const auto found = grants.find(call.command);
  return found != grants.end() &&
         std::ranges::any_of(found->second,
                             [&call](const CommandGrant& grant) { return applies(grant, call); });
}

std::string refusal(const CommandCall& call, std::string_view verdict) {
  std::string message = "command ";
  message += call.command;
  message += ' ';
  message += verdict;
  message += " on window \"";
  message += call.window;
  message += "\" for ";
  message += call.caller_url;
  return message;
}

// Denied names count too, so a command that a manifest only denies is still known.
std::set<std::string, std::less<>> commands_named_by(const ManifestMap& manifests) {
  std::set<std::string, std::less<>> keys;
  for (const auto& [manifest_key, manifest] : manifests) {
    for (const auto& [identifier, permission] : manifest.permissions) {
      for (const auto* commands : {&permission.allow, &permission.deny}) {
        for (const std::string& command : *commands) {
          keys.insert(command_key(manifest_key, command));
        }
      }
    }
  }
  return keys;
}

}  // namespace

// known_commands_ is built from the member, not the moved-from parameter, which relies on
// manifests_ being declared before it.
AccessAuthority::AccessAuthority(ManifestMap manifests, ResolvedAccessTable table,
                                 bool check_app_commands)
    : manifests_(std::move(manifests)),
      known_commands_(commands_named_by(manifests_)),
      check_app_commands_(check_app_commands),
      table_(std::move(table)) {}

Result<void> AccessAuthority::add_capability(const CapabilityRecord& capability) {
  std::scoped_lock lock(mutex_);
  return resolve_capability(capability, manifests_, table_);
}

Result<void> AccessAuthority::check(const CommandCall& call) const {
  const bool app_command = !call.command.starts_with("plugin:");
  // Returns before either grant map is read, so with the flag off no grant affects these calls.
  if (app_command && !check_app_commands_ && call.origin == CallerOrigin::Local) {
    return {};
  }
  std::scoped_lock lock(mutex_);
  if (any_applies(table_.denied, call)) {
    return fail(refusal(call, "denied"));
  }
  if (any_applies(table_.allowed, call)) {
    return {};
  }
  return fail(refusal(call, "not allowed"));
}

ResolvedAccessTable AccessAuthority::table() const {
  std::scoped_lock lock(mutex_);
  return table_;
}

}  // namespace sash
