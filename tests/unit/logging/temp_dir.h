/*
 * Gives tests a private directory that lives as long as its TempDir object, and helpers that read
 * back what the code under test left there: a file's bytes, its lines as JSON, or its permission
 * bits.
 */
#pragma once

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of the test.

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace corvane::logging::testing {

class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-log-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload doesn't throw, so a failed removal can't end the test run from a
    // destructor.
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the directory while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::vector<nlohmann::json> read_records(const std::filesystem::path& path) {
  std::vector<nlohmann::json> records;
  std::istringstream lines(read_file(path));
  // A final newline adds no extra record, but a blank line between records reaches parse and
  // throws.
  for (std::string line; std::getline(lines, line);) {
    records.push_back(nlohmann::json::parse(line));
  }
  return records;
}

inline unsigned mode_of(const std::filesystem::path& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  // Drops the file type bits: 0100600 becomes 0600.
  return status.st_mode & 07777;
}

}  // namespace corvane::logging::testing
