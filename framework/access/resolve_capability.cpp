/*
 * Resolves one capability in two phases. The first compiles its window, webview and URL patterns
 * into a list of grants and follows its permission references through collect and collect_set,
 * which call each other until plain permissions are left in `found`. The second filters by
 * platform and appends the whole grant list to each command those permissions allow or deny.
 * Errors can only come from the first phase, which never touches the table.
 */
#include "framework/access/resolve_capability.h"

#include <string_view>
#include <utility>
#include <vector>

#include "framework/access/permission_id.h"

namespace sash {
namespace {

// Sets may name other sets; a cycle stops here instead of recursing forever.
constexpr int kMaxSetDepth = 8;

// Both members borrow from the ManifestMap, so an entry is valid only while that map stays alive
// and unchanged.
struct FoundPermission {
  std::string_view manifest_key;
  const CommandPermission* permission;
};

Result<std::vector<GlobPattern>> compile_globs(const std::vector<std::string>& texts) {
  std::vector<GlobPattern> patterns;
  patterns.reserve(texts.size());
  for (const std::string& text : texts) {
    auto pattern = GlobPattern::compile(text);
    if (!pattern) {
      return std::unexpected(pattern.error());
    }
    patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

Result<void> collect(const ManifestMap& manifests, const PermissionId& id, int depth,
                     std::vector<FoundPermission>& found);

Result<void> collect_set(const ManifestMap& manifests, std::string_view manifest_key,
                         const PermissionSet& set, int depth, std::vector<FoundPermission>& found) {
  // The reference itself starts at depth 0 and each set adds one, so eight sets nested at depths 0
  // to 7 resolve and a ninth fails. A cycle therefore ends in this error, not in a partial result.
  if (depth >= kMaxSetDepth) {
    return fail("permission set \"" + set.identifier + "\" nests too deeply");
  }
  for (const std::string& member : set.members) {
    // A member without a colon names an entry of the set's own manifest; one with a colon is
    // parsed as a full identifier and may lead into another manifest.
    PermissionId member_id{std::string(manifest_key), member};
    if (member.find(':') != std::string::npos) {
      auto parsed = parse_permission_id(member);
      if (!parsed) {
        return std::unexpected(parsed.error());
      }
      member_id = std::move(*parsed);
    }
    if (auto added = collect(manifests, member_id, depth + 1, found); !added) {
      return added;
    }
  }
  return {};
}

Result<void> collect(const ManifestMap& manifests, const PermissionId& id, int depth,
                     std::vector<FoundPermission>& found) {
  const auto manifest = manifests.find(id.manifest);
  if (manifest == manifests.end()) {
    return fail("unknown permission manifest \"" + id.manifest + "\"");
  }
  const PermissionManifest& entries = manifest->second;
  // Lookup order decides name clashes: a permission wins over a set, and the default set wins over
  // a named set called "default".
  if (const auto permission = entries.permissions.find(id.name);
      permission != entries.permissions.end()) {
    // The key is taken from the map because `id` may be a local of collect_set that is gone before
    // `found` is read. A permission reached twice is listed twice.
    found.push_back({manifest->first, &permission->second});
    return {};
  }
  if (id.name == "default" && entries.default_set) {
    return collect_set(manifests, manifest->first, *entries.default_set, depth, found);
  }
  if (const auto set = entries.sets.find(id.name); set != entries.sets.end()) {
    return collect_set(manifests, manifest->first, set->second, depth, found);
  }
  return fail("unknown permission \"" + id.name + "\" in manifest \"" + id.manifest + "\"");
}

}  // namespace

Result<void> resolve_capability(const CapabilityRecord& capability, const ManifestMap& manifests,
                                ResolvedAccessTable& table) {
  const std::string context = "capability \"" + capability.identifier + "\": ";
  auto windows = compile_globs(capability.windows);
  if (!windows) {
    return fail(context + windows.error().message);
  }
  auto webviews = compile_globs(capability.webviews);
  if (!webviews) {
    return fail(context + webviews.error().message);
  }
  // One grant per origin the capability names: local first, then each remote.
  std::vector<CommandGrant> grants;
  if (capability.local) {
    // The pattern lists are copied, not moved, because the remote grants below need them too.
    grants.push_back(CommandGrant{std::nullopt, *windows, *webviews});
  }
  for (const std::string& text : capability.remote_urls) {
    auto pattern = RemoteUrlPattern::compile(text);
    if (!pattern) {
      return fail(context + pattern.error().message);
    }
    grants.push_back(CommandGrant{std::move(*pattern), *windows, *webviews});
  }

  std::vector<FoundPermission> found;
  for (const std::string& text : capability.permissions) {
    auto id = parse_permission_id(text);
    if (!id) {
      return fail(context + id.error().message);
    }
    if (auto collected = collect(manifests, *id, 0, found); !collected) {
      return fail(context + collected.error().message);
    }
  }
  // Checked after all references are resolved, so a broken capability fails even where its
  // platform list excludes it.
  if (!holds_running_platform(capability.platforms)) {
    return {};
  }

  // Everything that can fail has run: the table changes all at once or not at all.
  for (const FoundPermission& entry : found) {
    if (!holds_running_platform(entry.permission->platforms)) {
      continue;
    }
    for (const std::string& command : entry.permission->allow) {
      // The key uses the manifest that holds the permission, which can differ from the one first
      // referenced. A local capability with two remote URLs appends three grants here.
      auto& list = table.allowed[command_key(entry.manifest_key, command)];
      list.insert(list.end(), grants.begin(), grants.end());
    }
    for (const std::string& command : entry.permission->deny) {
      auto& list = table.denied[command_key(entry.manifest_key, command)];
      list.insert(list.end(), grants.begin(), grants.end());
    }
  }
  return {};
}

}  // namespace sash
