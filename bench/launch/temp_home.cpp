#include "bench/launch/temp_home.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace corvane::bench {
namespace {

constexpr const char* kSubdirectories[] = {"home", "config", "data", "cache", "state"};

}  // namespace

std::expected<TempHome, std::string> TempHome::create() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (std::filesystem::path(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") /
                         "corvane-startup-XXXXXX")
                            .string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return std::unexpected("mkdtemp " + pattern + ": " + std::strerror(errno));
  }
  TempHome made{std::filesystem::path(pattern)};
  std::error_code error;
  for (const char* name : kSubdirectories) {
    std::filesystem::create_directory(made.root_ / name, error);
    if (error) {
      return std::unexpected("creating " + (made.root_ / name).string() + ": " + error.message());
    }
  }
  if (::mkdir((made.root_ / "runtime").c_str(), 0700) != 0) {
    return std::unexpected("creating the runtime directory: " + std::string(std::strerror(errno)));
  }
  return made;
}

TempHome::TempHome(TempHome&& other) noexcept : root_(std::move(other.root_)) {
  other.root_.clear();
}

TempHome::~TempHome() {
  if (!root_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
}

std::vector<std::string> TempHome::environment() const {
  return {
      "HOME=" + home().string(),
      "XDG_CONFIG_HOME=" + (root_ / "config").string(),
      "XDG_DATA_HOME=" + (root_ / "data").string(),
      "XDG_CACHE_HOME=" + (root_ / "cache").string(),
      "XDG_STATE_HOME=" + (root_ / "state").string(),
      "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
      "GTK_A11Y=none",
      "NO_AT_BRIDGE=1",
  };
}

}  // namespace corvane::bench
