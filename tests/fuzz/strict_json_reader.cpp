// The built-in configuration's reader over any text: the configuration itself,
// and the reader's calls driven by the keys of the document (a key starting
// with "s" is read as a string, "n" as a number, any other is skipped).

#include "src/main/strict_json_reader.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/main/desktop_config.h"
#include "tests/fuzz/property.h"

namespace {

using corvane::fuzz::require;

// The number that `text` starts with, and the rest behind it.
std::optional<std::size_t> leading_number(std::string_view& text) {
  std::size_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc()) {
    return std::nullopt;
  }
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

// An error ends in " at line L column C", naming a line that exists and a
// column at most one past the end of that line.
void check_error(std::string_view text, const std::string& error) {
  constexpr std::string_view kLine = " at line ";
  constexpr std::string_view kColumn = " column ";
  const std::size_t at = error.rfind(kLine);
  require(at != std::string::npos, "every error gives a line and column", error);
  std::string_view place = std::string_view(error).substr(at + kLine.size());
  const auto line = leading_number(place);
  require(line.has_value() && place.starts_with(kColumn), "every error gives a line and column",
          error);
  place.remove_prefix(kColumn.size());
  const auto column = leading_number(place);
  require(column.has_value() && place.empty(), "every error gives a line and column", error);
  std::size_t line_start = 0;
  for (std::size_t n = 1; n < *line; ++n) {
    const std::size_t feed = text.find('\n', line_start);
    require(feed != std::string_view::npos, "an error's line is in the text", error);
    line_start = feed + 1;
  }
  const std::size_t line_end = std::min(text.find('\n', line_start), text.size());
  require(*line >= 1 && *column >= 1 && *column <= line_end - line_start + 1,
          "an error's column is on its line", error);
}

void read_by_keys(std::string_view text) {
  corvane::StrictJsonReader reader(text);
  if (auto ok = reader.begin_object(); !ok) {
    return check_error(text, ok.error());
  }
  while (true) {
    auto key = reader.next_key();
    if (!key) {
      return check_error(text, key.error());
    }
    if (!*key) {
      break;
    }
    const char kind = (*key)->empty() ? '\0' : (**key)[0];
    std::string error;
    if (kind == 's') {
      auto value = reader.read_string();
      error = value ? "" : value.error();
    } else if (kind == 'n') {
      auto value = reader.read_number();
      error = value ? "" : value.error();
    } else {
      auto value = reader.skip_value();
      error = value ? "" : value.error();
    }
    if (!error.empty()) {
      return check_error(text, error);
    }
  }
  if (auto ok = reader.end(); !ok) {
    check_error(text, ok.error());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto config = corvane::read_desktop_config(text); !config) {
    check_error(text, config.error());
  }
  read_by_keys(text);
  return 0;
}
