#pragma once

// Page files packaged into the program, by path, with the content-security
// policy hashes of their HTML files. All data is static and borrowed.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace sash {

class AssetProvider {
 public:
  using Bytes = std::span<const std::uint8_t>;
  using AssetMap = std::map<std::string_view, Bytes, std::less<>>;
  using HashMap = std::map<std::string_view, std::vector<std::string_view>, std::less<>>;

  AssetProvider() = default;
  AssetProvider(AssetMap assets, std::vector<std::string_view> global_hashes, HashMap page_hashes);

  std::optional<Bytes> get(std::string_view path) const;
  void for_each(const std::function<void(std::string_view path, Bytes bytes)>& visit) const;
  // The global hashes, then the file's own.
  std::vector<std::string_view> csp_hashes(std::string_view html_path) const;

 private:
  AssetMap assets_;
  std::vector<std::string_view> global_hashes_;
  HashMap page_hashes_;
};

}  // namespace sash
