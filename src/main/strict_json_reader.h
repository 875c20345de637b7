#pragma once

// A pull reader for one JSON object, strict the way the built-in configuration
// needs: every error names its line and column, unknown values can be skipped
// whole, and nothing but whitespace may follow the object.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

class StrictJsonReader {
 public:
  using Error = std::string;

  explicit StrictJsonReader(std::string_view text) : text_(text) {}

  std::expected<void, Error> begin_object();
  // The next key of the object (unescaped), or nullopt at its closing brace.
  std::expected<std::optional<std::string>, Error> next_key();
  std::expected<std::string, Error> read_string();
  std::expected<double, Error> read_number();
  std::expected<void, Error> skip_value();
  // After the object: only JSON whitespace may remain.
  std::expected<void, Error> end();

  // "<message> at line L column C" for the current position.
  Error error_here(std::string_view message) const;

 private:
  void skip_whitespace();
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  std::expected<std::string, Error> parse_string();
  std::expected<double, Error> parse_number();
  std::expected<void, Error> expect_literal(std::string_view literal);
  std::expected<void, Error> skip_value_at(int depth);
  std::string describe_value_here();

  std::string_view text_;
  std::size_t pos_ = 0;
  bool first_member_ = true;
};

}  // namespace corvane
