/*
 * Converts the map of saved windows to JSON text and back. Writing leaves out fields that have no
 * value; reading takes a missing field as not saved but treats a wrong type, an out-of-range
 * number or half a pair as an error. Errors travel up as text, gaining the window's key on the
 * way, and one bad entry fails the whole parse, so a caller gets a complete map or none.
 */
#include "framework/plugins/window_state/state_file.h"

#include <nlohmann/json.hpp>

namespace sash::plugins::window_state {
namespace {

using nlohmann::json;

// Far beyond any real screen; keeps a damaged file from asking GTK for
// absurd windows.
constexpr int kMaxCoordinate = 1 << 16;

json to_json(const SavedWindow& window) {
  json entry = json::object();
  if (window.size) {
    entry["width"] = window.size->width;
    entry["height"] = window.size->height;
  }
  if (window.position) {
    entry["x"] = window.position->x;
    entry["y"] = window.position->y;
  }
  if (window.maximized) {
    entry["maximized"] = *window.maximized;
  }
  if (window.visible) {
    entry["visible"] = *window.visible;
  }
  if (window.decorated) {
    entry["decorated"] = *window.decorated;
  }
  if (window.fullscreen) {
    entry["fullscreen"] = *window.fullscreen;
  }
  return entry;
}

// Has three outcomes: an error, an empty optional when the key is absent, or a value within min
// and max, both inclusive. A number written as 800.0 is a float to the JSON library and is
// refused.
std::expected<std::optional<int>, std::string> read_int(const json& entry, const char* key, int min,
                                                        int max) {
  auto found = entry.find(key);
  if (found == entry.end()) {
    return std::nullopt;
  }
  if (!found->is_number_integer()) {
    return std::unexpected(std::string("\"") + key + "\" is not an integer");
  }
  // A number past the signed range would wrap into it when read as signed.
  const bool past_signed = found->is_number_unsigned() &&
                           found->get<unsigned long long>() > static_cast<unsigned long long>(max);
  // 18446744073709551615 would read as -1 here, which is a valid coordinate, so the unsigned
  // comparison made beforehand has to take part in the check. That comparison relies on max not
  // being negative.
  auto value = found->get<long long>();
  if (past_signed || value < min || value > max) {
    return std::unexpected(std::string("\"") + key + "\" is out of range");
  }
  return static_cast<int>(value);
}

std::expected<std::optional<bool>, std::string> read_bool(const json& entry, const char* key) {
  auto found = entry.find(key);
  if (found == entry.end()) {
    return std::nullopt;
  }
  if (!found->is_boolean()) {
    return std::unexpected(std::string("\"") + key + "\" is not a boolean");
  }
  return found->get<bool>();
}

// Width and height (and x and y) are saved together; one without the other
// means the file was edited or damaged.
template <class Pair>
std::expected<std::optional<Pair>, std::string> read_pair(const json& entry, const char* first,
                                                          const char* second, int min, int max) {
  auto a = read_int(entry, first, min, max);
  if (!a) {
    return std::unexpected(a.error());
  }
  auto b = read_int(entry, second, min, max);
  if (!b) {
    return std::unexpected(b.error());
  }
  // Both keys were read without error, so what remains is whether they are present: both give a
  // pair, neither gives an empty optional, and one alone is an error.
  if (a->has_value() != b->has_value()) {
    return std::unexpected(std::string("\"") + first + "\" and \"" + second +
                           "\" must come together");
  }
  if (!a->has_value()) {
    return std::nullopt;
  }
  // The first star unwraps the expected, the second the optional inside it; both were checked
  // above.
  return Pair{**a, **b};
}

std::expected<SavedWindow, std::string> from_json(const json& entry) {
  if (!entry.is_object()) {
    return std::unexpected("not an object");
  }
  SavedWindow window;
  // The lower bound of 1 refuses empty and negative sizes.
  auto size = read_pair<Size>(entry, "width", "height", 1, kMaxCoordinate);
  if (!size) {
    return std::unexpected(size.error());
  }
  window.size = *size;
  // Negative coordinates are legitimate, since a monitor can lie to the left of or above the
  // origin.
  auto position = read_pair<Point>(entry, "x", "y", -kMaxCoordinate, kMaxCoordinate);
  if (!position) {
    return std::unexpected(position.error());
  }
  window.position = *position;
  struct Flag {
    const char* key;
    std::optional<bool> SavedWindow::*field;
  };
  // Pairs each key with the member it fills, so one loop reads all four flags. The keys must match
  // those to_json writes, or a saved flag would read back as missing. Other keys in the entry are
  // ignored.
  for (const Flag& flag :
       {Flag{"maximized", &SavedWindow::maximized}, Flag{"visible", &SavedWindow::visible},
        Flag{"decorated", &SavedWindow::decorated}, Flag{"fullscreen", &SavedWindow::fullscreen}}) {
    auto value = read_bool(entry, flag.key);
    if (!value) {
      return std::unexpected(value.error());
    }
    window.*flag.field = *value;
  }
  return window;
}

}  // namespace

std::string serialize_state(const StateMap& windows) {
  json document = json::object();
  for (const auto& [key, window] : windows) {
    document[key] = to_json(window);
  }
  // Indents by two spaces and keeps non-ASCII text as UTF-8. The replace handler substitutes
  // invalid bytes in a key, where the default one would throw. An empty map gives "{}" and a
  // newline.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::expected<StateMap, std::string> parse_state(std::string_view text) {
  // With exceptions off a syntax error yields a discarded value instead of a throw. Empty text
  // ends here too, as it is not valid JSON.
  json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) {
    return std::unexpected("not valid JSON");
  }
  if (!document.is_object()) {
    return std::unexpected("not a JSON object");
  }
  StateMap windows;
  for (const auto& [key, entry] : document.items()) {
    auto window = from_json(entry);
    if (!window) {
      return std::unexpected("window \"" + key + "\": " + window.error());
    }
    // A JSON object holds each key once, so the insertion does not meet an existing entry.
    windows.emplace(key, *window);
  }
  return windows;
}

}  // namespace sash::plugins::window_state
