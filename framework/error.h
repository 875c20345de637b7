#pragma once

// The framework's error value: a text that says what failed. Every operation
// that can fail returns Result<T>; nothing of the framework throws.

#include <expected>
#include <string>
#include <utility>

namespace sash {

struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

}  // namespace sash
