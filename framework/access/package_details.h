#pragma once

// The application's package identity.

#include <string>
#include <string_view>

#include "platform/semver/semver.h"

namespace sash {

struct PackageDetails {
  std::string name;
  platform::semver::Version version;
  std::string_view authors;  // static texts, referenced in place
  std::string_view description;
  std::string_view package_name;
};

}  // namespace sash
