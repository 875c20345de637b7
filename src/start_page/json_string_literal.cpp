/*
 * Writes the literal in one pass over the bytes, choosing an escape or a plain copy for each one.
 */
#include "src/start_page/json_string_literal.h"

namespace corvane::start_page {

std::string json_string_literal(std::string_view text) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string literal;
  // Room for the text and two quotes; escapes may still make it grow.
  literal.reserve(text.size() + 2);
  literal.push_back('"');
  for (const char c : text) {
    switch (c) {
      case '"':
        literal += "\\\"";
        break;
      case '\\':
        literal += "\\\\";
        break;
      case '\b':
        literal += "\\b";
        break;
      case '\t':
        literal += "\\t";
        break;
      case '\n':
        literal += "\\n";
        break;
      case '\f':
        literal += "\\f";
        break;
      case '\r':
        literal += "\\r";
        break;
      default: {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) {
          literal += "\\u00";
          literal.push_back(kHexDigits[byte >> 4]);
          literal.push_back(kHexDigits[byte & 0xf]);
        } else {
          literal.push_back(c);
        }
      }
    }
  }
  literal.push_back('"');
  return literal;
}

}  // namespace corvane::start_page
