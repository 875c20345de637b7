/*
 * Decodes percent escapes in a single pass. Decoded bytes are not scanned again, so "%2541" yields
 * "%41".
 */
#include <string>
#include <string_view>

#include "platform/url/checkers.h"
#include "platform/url/url.h"

namespace url {

std::string percent_decode(std::string_view input) {
  using internal::hex_value;
  using internal::is_ascii_hex_digit;
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // A "%" without two hex digits after it, as in "%4" or "%zz", is copied unchanged.
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

}  // namespace url
