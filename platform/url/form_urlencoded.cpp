/*
 * Serializes name-value pairs as application/x-www-form-urlencoded text, one byte at a time, so a
 * multi-byte UTF-8 character is escaped as several separate bytes.
 */
#include <string>
#include <string_view>

#include "platform/url/checkers.h"
#include "platform/url/percent_encode.h"
#include "platform/url/url.h"

namespace url {

void form_urlencoded_byte_serialize(std::string_view input, std::string& out) {
  for (const char c : input) {
    if (internal::is_ascii_alphanumeric(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      // A literal '+' lands here, which keeps it distinct from an encoded space.
      internal::append_percent_encoded_byte(static_cast<unsigned char>(c), out);
    }
  }
}

std::string form_urlencoded_serialize(
    std::span<const std::pair<std::string_view, std::string_view>> pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Works as a first-pair test because even an empty pair writes "=".
    if (!out.empty()) {
      out += '&';
    }
    form_urlencoded_byte_serialize(name, out);
    out += '=';
    form_urlencoded_byte_serialize(value, out);
  }
  return out;
}

}  // namespace url
