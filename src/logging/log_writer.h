#pragma once

// The JSON-lines log file and its size-based rotation. Used by one thread
// only (the writer thread once it runs); nothing here locks.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>

#include "src/logging/unique_fd.h"

namespace corvane::logging {

// The current file; older ones add ".1" (most recent) to ".<max_files>".
inline constexpr std::string_view LOG_FILE_NAME = "corvane-desktop.sash.log.jsonl";
inline constexpr std::uint64_t LOG_MAX_BYTES = 10 * 1024 * 1024;
inline constexpr std::uint64_t LOG_MAX_FILES = 5;

struct LogWriter {
  std::filesystem::path dir;
  std::uint64_t max_bytes = LOG_MAX_BYTES;
  std::uint64_t max_files = LOG_MAX_FILES;
  // Bytes in the current file: its size at open plus every line written whole.
  std::uint64_t size = 0;
  // None until opened, and after a failed rotation or reopen.
  UniqueFd file;
  // Kept between lines so that writing one allocates nothing.
  std::string line;
};

using IoResult = std::expected<void, std::error_code>;

// Opens (creating) dir/LOG_FILE_NAME for appending with mode 0600 and takes
// its size. Anything but a regular file there (a link, a FIFO, a directory)
// is an error. On error the writer keeps its previous file and size.
IoResult open_log_file(LogWriter& writer);

// Closes the current file, shifts the older files up by one (dropping the
// oldest), renames the current file to ".1" and opens a new, empty one.
// Missing files are skipped; any other error stops the rotation and leaves the
// writer without a file.
IoResult rotate_log_files(LogWriter& writer);

// Appends the record as one line, rotating first when a non-empty file would
// grow past max_bytes. Without a file (after a failed rotation or reopen) it
// first tries to reopen the current file; it never rotates a file that is not
// open, which would only push older logs out with nothing new to show.
IoResult write_record(LogWriter& writer, const nlohmann::json& record);

}  // namespace corvane::logging
