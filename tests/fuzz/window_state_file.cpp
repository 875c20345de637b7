// The window-state file as it is found on disk, damaged or edited.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "framework/plugins/window_state/state_file.h"
#include "tests/fuzz/property.h"

namespace {

using corvane::fuzz::require;
using nlohmann::json;
namespace window_state = sash::plugins::window_state;

// A saved number is the number the file holds.
void check_number(const json& entry, const char* key, std::optional<int> saved) {
  // A key the entry lacks is not checked, whatever was saved. A key that is there must have a
  // saved value, so null, text or 1.5 under it counts as a failure.
  auto found = entry.find(key);
  if (found == entry.end()) {
    return;
  }
  // By text: json's own comparison equates an unsigned 2^64 - 1 with -1.
  require(
      saved.has_value() && found->is_number_integer() && found->dump() == std::to_string(*saved),
      "a read coordinate is the number in the file", std::string(key) + " = " + found->dump());
}

void check_against_text(std::string_view text, const window_state::StateMap& windows) {
  // With exceptions off, text that is not JSON gives a discarded value, which then fails the
  // is_object() check instead of throwing.
  const json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
  require(document.is_object(), "an accepted file is a JSON object");
  require(document.size() == windows.size(), "every window of the file is read");
  for (const auto& [key, window] : windows) {
    // at() throws for a window the file does not name, so a made-up key ends the run even when the
    // sizes agree.
    const json& entry = document.at(key);
    // Width and height share one optional, so a file that gives only one of them still needs a
    // saved size to pass.
    check_number(entry, "width", window.size ? std::optional(window.size->width) : std::nullopt);
    check_number(entry, "height", window.size ? std::optional(window.size->height) : std::nullopt);
    check_number(entry, "x", window.position ? std::optional(window.position->x) : std::nullopt);
    check_number(entry, "y", window.position ? std::optional(window.position->y) : std::nullopt);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto windows = window_state::parse_state(text);
  if (!windows) {
    require(!windows.error().empty(), "a refused file says why");
    return 0;
  }
  // Compared with the input first: the round trip below would not notice a number that was misread
  // once and then kept.
  check_against_text(text, *windows);
  const std::string written = window_state::serialize_state(*windows);
  auto again = window_state::parse_state(written);
  require(again.has_value() && *again == *windows, "what is written reads back the same", written);
  return 0;
}
