/*
 * Serves packaged files from maps that are filled once by the constructor and only read
 * afterwards. Lookups compare the path exactly as given, with no normalizing.
 */
#include "framework/access/asset_provider.h"

#include <utility>

namespace sash {

AssetProvider::AssetProvider(AssetMap assets, std::vector<std::string_view> global_hashes,
                             HashMap page_hashes)
    : assets_(std::move(assets)),
      global_hashes_(std::move(global_hashes)),
      page_hashes_(std::move(page_hashes)) {}

std::optional<AssetProvider::Bytes> AssetProvider::get(std::string_view path) const {
  const auto found = assets_.find(path);
  if (found == assets_.end()) {
    return std::nullopt;
  }
  // Copies only the span; the bytes stay where they are.
  return found->second;
}

void AssetProvider::for_each(
    const std::function<void(std::string_view path, Bytes bytes)>& visit) const {
  for (const auto& [path, bytes] : assets_) {
    visit(path, bytes);
  }
}

std::vector<std::string_view> AssetProvider::csp_hashes(std::string_view html_path) const {
  // Works on a copy, so the shared list never grows; a path without hashes of its own gets just
  // the global ones.
  std::vector<std::string_view> hashes = global_hashes_;
  if (const auto found = page_hashes_.find(html_path); found != page_hashes_.end()) {
    hashes.insert(hashes.end(), found->second.begin(), found->second.end());
  }
  return hashes;
}

}  // namespace sash
