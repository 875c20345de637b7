#pragma once

// A fresh home with every XDG directory inside it, removed on destruction, so
// each launch starts with no saved state and no warm web caches.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane::bench {

class TempHome {
 public:
  static std::expected<TempHome, std::string> create();

  TempHome(TempHome&& other) noexcept;
  TempHome& operator=(TempHome&&) = delete;
  TempHome(const TempHome&) = delete;
  ~TempHome();

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path home() const { return root_ / "home"; }
  // HOME, XDG_* and the accessibility switches, as NAME=value entries.
  std::vector<std::string> environment() const;

 private:
  explicit TempHome(std::filesystem::path root) : root_(std::move(root)) {}
  std::filesystem::path root_;
};

}  // namespace corvane::bench
