#pragma once

// Semantic Versioning 2.0.0 versions: strict reading and the canonical text.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace platform::semver {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers, without the "-"
  std::vector<std::string> build;  // build-metadata identifiers, without the "+"

  bool operator==(const Version&) const = default;
};

// The error is a description of the first problem and where it is.
std::expected<Version, std::string> parse(std::string_view text);

std::string to_string(const Version& version);

}  // namespace platform::semver
