#pragma once

// A default browser for tests: a desktop entry made the default handler of
// http, https and mailto in the test's XDG_DATA_HOME, whose program appends
// each URL it is given as one line to a file.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace sash::testing {

class FakeBrowser {
 public:
  explicit FakeBrowser(const std::filesystem::path& data_home);

  // Waits until at least `count` URLs arrived or the timeout passed, and
  // answers those that arrived.
  std::vector<std::string> wait_for_urls(std::size_t count,
                                         std::chrono::milliseconds timeout) const;

 private:
  std::filesystem::path record_;
};

}  // namespace sash::testing
