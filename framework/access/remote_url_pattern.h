#pragma once

// Patterns for pages outside the application's own origins, matched against
// the whole serialized URL: "*" matches any run of characters, every other
// character matches itself ("https://app.example.com/*").

#include <string>
#include <string_view>

#include "framework/error.h"

namespace sash {

class RemoteUrlPattern {
 public:
  // Fails on a pattern that does not start with a literal scheme and ":", or
  // that holds a character no serialized URL has (space, control characters).
  static Result<RemoteUrlPattern> compile(std::string_view text);

  // `href` is a serialized URL (the framework parses the caller's origin or URL
  // first, so scheme and host are already normalised).
  bool matches(std::string_view href) const;
  const std::string& text() const { return text_; }

 private:
  explicit RemoteUrlPattern(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace sash
