/*
 * Creates one temporary folder tree per process, points the environment at it and removes it when
 * the process exits normally.
 */
#include "tests/engine/plugins/support/temporary_home.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace sash::testing {

const TemporaryHome& TemporaryHome::process() {
  static const TemporaryHome home;
  return home;
}

TemporaryHome::TemporaryHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sash-home-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary home");
  }
  // mkdtemp has replaced the X characters in place, so pattern now holds the real folder name.
  root_ = pattern;
  for (const char* folder : {"home", "config", "data", "cache"}) {
    std::filesystem::create_directories(root_ / folder);
  }
  ::setenv("HOME", (root_ / "home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", config_home().c_str(), 1);
  ::setenv("XDG_DATA_HOME", data_home().c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
}

TemporaryHome::~TemporaryHome() {
  // The error code overload reports failure without throwing, which must not happen in a
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

}  // namespace sash::testing
