/*
 * Applies the cheap checks first: size, then a linear scan for nesting, then the parse. The
 * recursive parser thus sees only text within both limits.
 */
#include "framework/command_args.h"

#include <string>

namespace sash::detail {

bool nests_deeper_than(std::string_view text, std::size_t limit) noexcept {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      // The character after a backslash is skipped, so the quote in "a\"[" does not end the string
      // and the bracket stays uncounted.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) {
          return true;
        }
        break;
      case ']':
      case '}':
        // Stray closers leave the depth at zero; the unsigned counter would otherwise wrap to a
        // huge value.
        if (depth > 0) {
          --depth;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

Result<nlohmann::json> parse_command_args(std::optional<std::string_view> text) {
  if (!text || text->size() > kMaxArgsBytes) {
    return fail("the arguments are larger than " + std::to_string(kMaxArgsBytes) + " bytes");
  }
  if (nests_deeper_than(*text, kMaxArgsDepth)) {
    return fail("the arguments nest deeper than " + std::to_string(kMaxArgsDepth) + " levels");
  }
  // With exceptions turned off, invalid text yields a discarded value instead of a throw.
  nlohmann::json args = nlohmann::json::parse(*text, nullptr, false);
  if (args.is_discarded()) {
    return fail("the arguments are not JSON");
  }
  return args;
}

}  // namespace sash::detail
