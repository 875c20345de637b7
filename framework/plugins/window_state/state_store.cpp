/*
 * Reads the saved windows from one file and replaces that file as a whole. Loading opens the path,
 * checks the opened file, reads a bounded amount of text and hands it to parse_state; saving puts
 * the text from serialize_state through a temporary file and a rename. Failures come back as
 * message strings. Nothing here locks: concurrent saves would each use their own temporary file
 * and the last rename would decide the content, so StateWriter puts the saves in order.
 */
#include "framework/plugins/window_state/state_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "framework/plugins/window_state/state_file.h"

namespace sash::plugins::window_state {
namespace {

std::string describe_errno(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }
  // Closing reports write-back errors, so the caller must see its result.
  int close() {
    int result = ::close(fd_);
    // Set even when the close failed: the number may already belong to a file another thread
    // opened, and the destructor must not close it a second time.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  // write may take fewer bytes than it was offered, so the loop goes on from `done`; a call
  // interrupted before it wrote anything is repeated.
  while (done < text.size()) {
    ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

StateStore::StateStore(std::filesystem::path file) : file_(std::move(file)) {}

std::expected<StateMap, std::string> StateStore::load() const {
  // Not blocking: a FIFO here must not hang the start on the main thread.
  FileDescriptor fd(::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ENOENT) {
      return StateMap{};
    }
    return std::unexpected(describe_errno("cannot open " + file_.string(), errno));
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    return std::unexpected(describe_errno("cannot read " + file_.string(), errno));
  }
  // O_RDONLY also opens directories and devices. Checking the open descriptor, not the path, means
  // the file tested is the file read.
  if (!S_ISREG(status.st_mode)) {
    return std::unexpected(file_.string() + " is damaged: it is not a regular file");
  }
  std::string text;
  char buffer[8192];
  // One byte past the limit tells a file at the limit from a larger one.
  while (text.size() <= kMaxStateFileBytes) {
    // With 1048570 bytes read, 1048577 - 1048570 = 7 more are asked for, so the text ends at most
    // one byte over the limit.
    const std::size_t wanted = std::min(sizeof buffer, kMaxStateFileBytes + 1 - text.size());
    ssize_t got = ::read(fd.get(), buffer, wanted);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(describe_errno("cannot read " + file_.string(), errno));
    }
    if (got == 0) {
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (text.size() > kMaxStateFileBytes) {
    return std::unexpected(file_.string() + " is damaged: it is larger than 1 MiB");
  }
  auto windows = parse_state(text);
  if (!windows) {
    return std::unexpected(file_.string() + " is damaged: " + windows.error());
  }
  return windows;
}

std::expected<void, std::string> StateStore::save(const StateMap& windows) const {
  const std::filesystem::path directory = file_.parent_path();
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) {
    return std::unexpected("cannot create " + directory.string() + ": " + error.message());
  }
  // rename cannot cross filesystems, so the temporary file sits next to its target. mkstemp
  // overwrites the six X's in this string, which then names the real file.
  std::string temporary = (directory / (file_.filename().string() + ".XXXXXX")).string();
  FileDescriptor fd(::mkstemp(temporary.data()));
  if (fd.get() < 0) {
    return std::unexpected(describe_errno("cannot create a file in " + directory.string(), errno));
  }
  auto discard = [&](const std::string& what) {
    // unlink may change errno, so the cause of the failure is kept first.
    int saved = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(describe_errno(what, saved));
  };
  if (!write_all(fd.get(), serialize_state(windows))) {
    return discard("cannot write " + temporary);
  }
  // The data must be on disk before the rename makes it the state file.
  if (::fsync(fd.get()) != 0) {
    return discard("cannot sync " + temporary);
  }
  if (fd.close() != 0) {
    return discard("cannot close " + temporary);
  }
  if (::rename(temporary.c_str(), file_.c_str()) != 0) {
    return discard("cannot replace " + file_.string());
  }
  return {};
}

}  // namespace sash::plugins::window_state
