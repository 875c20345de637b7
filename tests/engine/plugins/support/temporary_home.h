#pragma once

// Points HOME and the XDG directories of this test process at a fresh
// temporary folder, so nothing reads or writes the real user's files. GLib
// caches those paths on first use, so there is one per process, made before
// the first test touches GLib.

#include <filesystem>

namespace sash::testing {

class TemporaryHome {
 public:
  static const TemporaryHome& process();

  TemporaryHome(const TemporaryHome&) = delete;
  TemporaryHome& operator=(const TemporaryHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path config_home() const { return root_ / "config"; }
  std::filesystem::path data_home() const { return root_ / "data"; }

 private:
  TemporaryHome();
  ~TemporaryHome();

  std::filesystem::path root_;
};

}  // namespace sash::testing
