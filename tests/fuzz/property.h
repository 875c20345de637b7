#pragma once

// A property of a fuzz target that must hold for every input. A failed one is
// printed and aborts, so that libFuzzer keeps the input and the run fails.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace corvane::fuzz {

inline void require(bool holds, std::string_view property, std::string_view detail = {}) {
  if (holds) {
    return;
  }
  std::fprintf(stderr, "property failed: %.*s\n", static_cast<int>(property.size()),
               property.data());
  if (!detail.empty()) {
    std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
  }
  std::abort();
}

}  // namespace corvane::fuzz
