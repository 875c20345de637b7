/*
 * Appends JSON records as lines to the current log file and shifts the numbered files when it
 * would grow past its limit. write_record renders the line, reopens the file if there is none,
 * rotates if needed and then writes. Rotation ends in open_log_file, which sets the writer's
 * descriptor and size together, so the size check relies on it. Failures come back as error codes,
 * from errno or from LogFileError.
 */
#include "src/logging/log_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "src/logging/compact_json.h"
#include "src/logging/log_file_error.h"

namespace corvane::logging {
namespace {

// Call this straight after the failed call, since a later one may overwrite errno.
std::error_code last_os_error() {
  return {errno, std::system_category()};
}

std::filesystem::path current_path(const LogWriter& writer) {
  return writer.dir / LOG_FILE_NAME;
}

std::filesystem::path older_path(const LogWriter& writer, std::uint64_t n) {
  std::string name(LOG_FILE_NAME);
  name += '.';
  name += std::to_string(n);
  return writer.dir / name;
}

// A file that is already gone counts as done.
IoResult remove_if_present(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(last_os_error());
  }
  return {};
}

// A missing source counts as done, so a gap in the numbering does not stop a rotation. An existing
// target is replaced.
IoResult rename_if_present(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(last_os_error());
  }
  return {};
}

// A write may take part of the bytes: if 60 of 100 go out, the next pass offers the remaining 40.
IoResult write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(last_os_error());
    }
    // Without this check, a write that takes nothing would repeat forever.
    if (written == 0) {
      return std::unexpected(make_error_code(LogFileError::WriteZero));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

IoResult open_log_file(LogWriter& writer) {
  // Without O_NONBLOCK a FIFO with no reader would hang the open; without
  // O_NOFOLLOW a link's target would be appended to and made 0600.
  UniqueFd file(::open(current_path(writer).c_str(),
                       O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  if (!file) {
    return std::unexpected(last_os_error());
  }
  // Checking the open descriptor, not the path, keeps the answer true even if the name is changed
  // meanwhile.
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) {
    return std::unexpected(last_os_error());
  }
  if (!S_ISREG(status.st_mode)) {
    return std::unexpected(make_error_code(LogFileError::NotRegularFile));
  }
  // F_SETFL replaces the status flags, so they are read first to keep O_APPEND.
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return std::unexpected(last_os_error());
  }
  // An older file may have been created with a wider mode.
  while (::fchmod(file.get(), 0600) != 0) {
    if (errno != EINTR) {
      return std::unexpected(last_os_error());
    }
  }
  // The writer changes only here, after the last step that can fail.
  writer.size = static_cast<std::uint64_t>(status.st_size);
  writer.file = std::move(file);
  return {};
}

IoResult rotate_log_files(LogWriter& writer) {
  writer.file.reset();
  if (auto removed = remove_if_present(older_path(writer, writer.max_files)); !removed) {
    return removed;
  }
  // Runs from the highest number down so that no rename overwrites a file still to be moved: with
  // max_files 5, ".4" becomes ".5", and last the current file becomes ".1".
  for (std::uint64_t n = writer.max_files; n >= 1; --n) {
    const auto from = n == 1 ? current_path(writer) : older_path(writer, n - 1);
    if (auto renamed = rename_if_present(from, older_path(writer, n)); !renamed) {
      return renamed;
    }
  }
  return open_log_file(writer);
}

IoResult write_record(LogWriter& writer, const nlohmann::json& record) {
  std::string& line = writer.line;
  line.clear();
  append_compact_json(line, record);
  line += '\n';
  if (!writer.file) {
    if (auto reopened = open_log_file(writer); !reopened) {
      return reopened;
    }
  }
  // A sum equal to max_bytes still fits: with the default 10485760, a size of 10485700 takes a
  // line of 60 bytes but rotates for 61. An empty file accepts a longer line, since rotating would
  // only give another empty file.
  if (writer.size != 0 && writer.size + line.size() > writer.max_bytes) {
    if (auto rotated = rotate_log_files(writer); !rotated) {
      return rotated;
    }
  }
  if (!writer.file) {
    return std::unexpected(make_error_code(LogFileError::Unavailable));
  }
  if (auto written = write_all(writer.file.get(), line); !written) {
    return written;
  }
  writer.size += line.size();
  return {};
}

}  // namespace corvane::logging
