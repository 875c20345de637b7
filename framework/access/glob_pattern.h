#pragma once

// Shell-style label patterns: "*" matches any run of characters, every other
// character matches itself.

#include <string>
#include <string_view>

#include "framework/error.h"

namespace sash {

class GlobPattern {
 public:
  // Fails on an empty pattern: no window or web view has an empty label.
  static Result<GlobPattern> compile(std::string_view text);

  bool matches(std::string_view label) const;
  const std::string& text() const { return text_; }

 private:
  explicit GlobPattern(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace sash
