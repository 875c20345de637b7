// The two texts of a page command that the page chooses, the command key and
// the argument text, which the relay posts as fields of one message. The
// fuzzer's input holds both: the key, a newline, then the argument text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/command_args.h"
#include "framework/command_key.h"
#include "tests/fuzz/property.h"

namespace {

using corvane::fuzz::require;
using nlohmann::json;

// If "plugin:store|get|x" is accepted, the plugin must be "store" and the command "get|x": only
// the first bar separates, and joining the parts must give back the same key.
void check_key(std::string_view key) {
  auto target = sash::detail::parse_command_key(key);
  if (!target) {
    require(!target.error().message.empty(), "a refused key says why");
    return;
  }
  require(!target->command.empty(), "a command key names a command");
  if (!target->plugin) {
    // Keeps a malformed plugin key from passing as an app command.
    require(!key.starts_with("plugin:") && target->command == key,
            "an app command is the key itself");
    return;
  }
  require(!target->plugin->empty() && target->plugin->find('|') == std::string::npos,
          "a plugin name is the text before the first bar");
  require("plugin:" + *target->plugin + "|" + target->command == key,
          "a plugin key is rebuilt from its parts");
}

// The deepest nesting of the tree, counted without recursion.
std::size_t tree_depth(const json& root) {
  std::size_t deepest = 0;
  std::vector<std::pair<const json*, std::size_t>> pending = {{&root, 0}};
  while (!pending.empty()) {
    auto [value, depth] = pending.back();
    pending.pop_back();
    // Scalars add no level: `7` has depth 0, `[]` has 1 and `{"a":[1]}` has 2.
    if (!value->is_structured()) {
      continue;
    }
    deepest = std::max(deepest, depth + 1);
    for (const json& child : *value) {
      pending.emplace_back(&child, depth + 1);
    }
  }
  return deepest;
}

void check_args(std::string_view text) {
  auto args = sash::detail::parse_command_args(text);
  const bool too_deep = sash::detail::nests_deeper_than(text, sash::detail::kMaxArgsDepth);
  if (!args) {
    // A refusal needs one of three reasons. The text is parsed here only when it is within both
    // limits.
    require(text.size() > sash::detail::kMaxArgsBytes || too_deep ||
                json::parse(text, nullptr, false).is_discarded(),
            "only texts over a limit or not JSON are refused", args.error().message);
    return;
  }
  require(text.size() <= sash::detail::kMaxArgsBytes && !too_deep,
          "accepted arguments are within both limits");
  // Measures the parsed tree separately from the text scan, so a scan that counts too few levels
  // is caught even though `too_deep` was false.
  require(tree_depth(*args) <= sash::detail::kMaxArgsDepth,
          "the scan never lets a deeper tree through");
  require(json::parse(args->dump(), nullptr, false) == *args, "accepted arguments read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  // Only the first newline splits: "a\n[1]" gives the key "a" and the text "[1]", and later
  // newlines stay in the arguments. Without one, the whole input is the key and the argument text
  // is empty.
  check_key(input.substr(0, newline));
  check_args(newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1));
  return 0;
}
