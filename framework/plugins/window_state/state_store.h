#pragma once

// Reads and writes the window-state file. Writes are atomic: the new text goes
// to a temporary file in the same directory, which then replaces the old file,
// so a crash mid-write leaves the previous state intact.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "framework/plugins/window_state/saved_window.h"

namespace sash::plugins::window_state {

// No real state comes near this; a larger file is read no further and counts
// as damaged.
inline constexpr std::size_t kMaxStateFileBytes = std::size_t{1} << 20;

class StateStore {
 public:
  explicit StateStore(std::filesystem::path file);

  const std::filesystem::path& file() const { return file_; }

  // A missing file is an empty map. An unreadable, damaged or too large file,
  // or anything but a regular file (or a link to one), is an error; the caller
  // starts from defaults and the next save replaces it.
  std::expected<StateMap, std::string> load() const;

  // Creates the directory when needed.
  std::expected<void, std::string> save(const StateMap& windows) const;

 private:
  std::filesystem::path file_;
};

}  // namespace sash::plugins::window_state
