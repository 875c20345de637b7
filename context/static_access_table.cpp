/*
 * Writes out by hand the access table for the notification commands: each command key gets one
 * grant without a URL pattern and one bound to the hosted origin. The pattern comes from the same
 * function as the capability's remote URL, so both cover the same pages.
 */
#include "context/static_access_table.h"

#include <string>

#include "context/hosted_notifications.h"
#include "platform/panic/panic.h"

namespace corvane::context {
namespace {

template <class T>
T built_in(sash::Result<T> compiled) {
  if (!compiled) {
    platform::panic("built-in access pattern: " + compiled.error().message);
  }
  return std::move(*compiled);
}

sash::CommandGrant local_grant() {
  return sash::CommandGrant{std::nullopt, {built_in(sash::GlobPattern::compile("*"))}, {}};
}

sash::CommandGrant remote_grant(const std::string& pattern) {
  return sash::CommandGrant{built_in(sash::RemoteUrlPattern::compile(pattern)),
                            {built_in(sash::GlobPattern::compile("*"))},
                            {}};
}

}  // namespace

sash::ResolvedAccessTable static_access_table(const url::Url& hosted) {
  const std::string pattern = hosted_origin_pattern(hosted);
  sash::ResolvedAccessTable table;
  // These keys have to stay in step with the permissions that hosted_notifications adds; nothing
  // derives one from the other.
  for (const char* key : {"plugin:notification|is_permission_granted", "plugin:notification|notify",
                          "plugin:notification|request_permission"}) {
    table.allowed.emplace(key, std::vector{local_grant(), remote_grant(pattern)});
  }
  return table;
}

}  // namespace corvane::context
