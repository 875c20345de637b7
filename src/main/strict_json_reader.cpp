/*
 * Walks a view of JSON text with one moving position and hands out a single object piece by piece.
 * A caller opens with begin_object, then alternates next_key with one of read_string, read_number
 * or skip_value until next_key gives nullopt, and closes with end. Each step starts where the last
 * one stopped, so a key's value must be consumed before the next key is asked for. The text is not
 * copied and has to outlive the reader.
 */
#include "src/main/strict_json_reader.h"

#include <charconv>
#include <cstdint>

namespace corvane {
namespace {

// Caps the recursion of skip_value_at, so deeply nested input ends in an error and not in a stack
// overflow. The outermost skipped value counts as depth 1, so a value at depth 129 is refused.
constexpr int kMaxDepth = 128;

// JSON allows only these four; std::isspace would also let vertical tab and form feed through.
constexpr bool is_json_whitespace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr bool is_digit(char c) noexcept {
  return c >= '0' && c <= '9';
}

// Gives 0 to 15, or -1 for a character that is no hex digit; 'c' gives 99 - 97 + 10 = 12.
int hex_value(char c) noexcept {
  if (is_digit(c)) {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Writes one code point as one to four bytes, with six bits in each byte after the first: U+20AC
// is below 0x10000 and becomes E2 82 AC. Surrogates must be joined or refused beforehand, as
// nothing here rejects them.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

StrictJsonReader::Error StrictJsonReader::error_here(std::string_view message) const {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return std::string(message) + " at line " + std::to_string(line) + " column " +
         std::to_string(column);
}

void StrictJsonReader::skip_whitespace() {
  while (!at_end() && is_json_whitespace(text_[pos_])) {
    ++pos_;
  }
}

std::expected<void, StrictJsonReader::Error> StrictJsonReader::begin_object() {
  skip_whitespace();
  if (at_end()) {
    return std::unexpected(error_here("EOF while parsing a value"));
  }
  if (peek() != '{') {
    return std::unexpected(
        error_here("invalid type: " + describe_value_here() + ", expected a JSON object"));
  }
  ++pos_;
  // The next key is the first one, so next_key must not ask for a comma before it.
  first_member_ = true;
  return {};
}

std::expected<std::optional<std::string>, StrictJsonReader::Error> StrictJsonReader::next_key() {
  skip_whitespace();
  // A closing brace is accepted only here, before a comma is read, so {"a":1,} fails below with
  // "key must be a string".
  if (peek() == '}') {
    ++pos_;
    return std::nullopt;
  }
  if (!first_member_) {
    // peek gives '\0' both at the end and for a real NUL byte, so at_end decides which message
    // fits.
    if (peek() != ',') {
      return std::unexpected(
          error_here(at_end() ? "EOF while parsing an object" : "expected `,` or `}`"));
    }
    ++pos_;
    skip_whitespace();
  }
  if (peek() != '"') {
    return std::unexpected(
        error_here(at_end() ? "EOF while parsing an object" : "key must be a string"));
  }
  auto key = parse_string();
  if (!key) {
    return std::unexpected(key.error());
  }
  skip_whitespace();
  if (peek() != ':') {
    return std::unexpected(error_here("expected `:`"));
  }
  ++pos_;
  // Set only once key and colon are read; from now on a comma has to come before the next key.
  first_member_ = false;
  return std::optional<std::string>(std::move(*key));
}

std::expected<std::string, StrictJsonReader::Error> StrictJsonReader::read_string() {
  skip_whitespace();
  if (peek() != '"') {
    return std::unexpected(
        error_here("invalid type: " + describe_value_here() + ", expected a string"));
  }
  return parse_string();
}

std::expected<double, StrictJsonReader::Error> StrictJsonReader::read_number() {
  skip_whitespace();
  // Checked before parsing so that a value of another type is reported by its kind, not as a bad
  // number.
  if (peek() != '-' && !is_digit(peek())) {
    return std::unexpected(error_here("invalid type: " + describe_value_here() + ", expected f64"));
  }
  return parse_number();
}

std::expected<void, StrictJsonReader::Error> StrictJsonReader::skip_value() {
  return skip_value_at(1);
}

std::expected<void, StrictJsonReader::Error> StrictJsonReader::end() {
  skip_whitespace();
  if (!at_end()) {
    return std::unexpected(error_here("trailing characters"));
  }
  return {};
}

std::string StrictJsonReader::describe_value_here() {
  switch (peek()) {
    case '"': {
      // The string is parsed only to quote it in the message; the position goes back so that the
      // error points at its opening quote. A string that does not parse is described by the bare
      // word.
      const std::size_t start = pos_;
      auto text = parse_string();
      pos_ = start;
      return text ? "string \"" + *text + "\"" : "string";
    }
    case '{':
      return "map";
    case '[':
      return "sequence";
    case 't':
    case 'f':
      return "boolean";
    case 'n':
      return "null";
    case '\0':
      return "end of input";
    default:
      return is_digit(peek()) || peek() == '-' ? "number" : "unexpected character";
  }
}

// Expects the position on an opening quote, which the callers have checked, and on success leaves
// it just after the closing one.
std::expected<std::string, StrictJsonReader::Error> StrictJsonReader::parse_string() {
  ++pos_;  // opening quote
  std::string out;
  while (true) {
    if (at_end()) {
      return std::unexpected(error_here("EOF while parsing a string"));
    }
    const char c = text_[pos_];
    if (c == '"') {
      ++pos_;
      return out;
    }
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be taken for
    // control characters.
    if (static_cast<unsigned char>(c) < 0x20) {
      return std::unexpected(error_here("control character while parsing a string"));
    }
    if (c != '\\') {
      out += c;
      ++pos_;
      continue;
    }
    ++pos_;
    if (at_end()) {
      return std::unexpected(error_here("EOF while parsing a string"));
    }
    const char escape = text_[pos_++];
    switch (escape) {
      case '"':
      case '\\':
      case '/':
        out += escape;
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        // Moves on only if all four hex digits are valid, so "invalid escape" points at the first
        // of the four.
        auto read_unit = [&]() -> std::optional<std::uint32_t> {
          if (pos_ + 4 > text_.size()) {
            return std::nullopt;
          }
          std::uint32_t unit = 0;
          for (int i = 0; i < 4; ++i) {
            const int v = hex_value(text_[pos_ + i]);
            if (v < 0) {
              return std::nullopt;
            }
            unit = unit * 16 + static_cast<std::uint32_t>(v);
          }
          pos_ += 4;
          return unit;
        };
        auto unit = read_unit();
        if (!unit) {
          return std::unexpected(error_here("invalid escape"));
        }
        std::uint32_t cp = *unit;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (text_.substr(pos_, 2) != "\\u") {
            return std::unexpected(error_here("lone leading surrogate in hex escape"));
          }
          pos_ += 2;
          auto low = read_unit();
          if (!low || *low < 0xDC00 || *low > 0xDFFF) {
            return std::unexpected(error_here("invalid low surrogate in hex escape"));
          }
          cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          return std::unexpected(error_here("lone trailing surrogate in hex escape"));
        }
        append_utf8(out, cp);
        break;
      }
      default:
        return std::unexpected(error_here("invalid escape"));
    }
  }
}

// Checks the JSON grammar by hand before converting, because std::from_chars alone would also take
// forms such as 01, 1. or inf.
std::expected<double, StrictJsonReader::Error> StrictJsonReader::parse_number() {
  const std::size_t start = pos_;
  if (peek() == '-') {
    ++pos_;
  }
  // A leading zero ends the integer part: in 01 the value is 0 and the 1 stays unread, for the
  // next step to refuse.
  if (peek() == '0') {
    ++pos_;
  } else if (is_digit(peek())) {
    while (is_digit(peek())) {
      ++pos_;
    }
  } else {
    return std::unexpected(error_here("invalid number"));
  }
  if (peek() == '.') {
    ++pos_;
    if (!is_digit(peek())) {
      return std::unexpected(error_here("invalid number"));
    }
    while (is_digit(peek())) {
      ++pos_;
    }
  }
  if (peek() == 'e' || peek() == 'E') {
    ++pos_;
    if (peek() == '+' || peek() == '-') {
      ++pos_;
    }
    if (!is_digit(peek())) {
      return std::unexpected(error_here("invalid number"));
    }
    while (is_digit(peek())) {
      ++pos_;
    }
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, value);
  // A value such as 1e400 does not fit a double; the position goes back so that the error points
  // at the number's start.
  if (ec != std::errc() || end != text_.data() + pos_) {
    pos_ = start;
    return std::unexpected(error_here("number out of range"));
  }
  return value;
}

std::expected<void, StrictJsonReader::Error> StrictJsonReader::expect_literal(
    std::string_view literal) {
  // substr returns fewer characters near the end of the text, so a cut-off literal such as tru
  // simply fails to match.
  if (text_.substr(pos_, literal.size()) != literal) {
    return std::unexpected(error_here("expected value"));
  }
  pos_ += literal.size();
  return {};
}

// Checks a value's syntax while moving past it, calling itself one level deeper for list elements
// and member values.
std::expected<void, StrictJsonReader::Error> StrictJsonReader::skip_value_at(int depth) {
  if (depth > kMaxDepth) {
    return std::unexpected(error_here("recursion limit exceeded"));
  }
  skip_whitespace();
  switch (peek()) {
    case '"': {
      auto text = parse_string();
      if (!text) {
        return std::unexpected(text.error());
      }
      return {};
    }
    case 't':
      return expect_literal("true");
    case 'f':
      return expect_literal("false");
    case 'n':
      return expect_literal("null");
    case '[': {
      ++pos_;
      skip_whitespace();
      // The empty list is handled apart because an element is required after a comma: [1,] reaches
      // the switch with ] and fails with "expected value".
      if (peek() == ']') {
        ++pos_;
        return {};
      }
      while (true) {
        if (auto ok = skip_value_at(depth + 1); !ok) {
          return ok;
        }
        skip_whitespace();
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        if (peek() == ']') {
          ++pos_;
          return {};
        }
        return std::unexpected(
            error_here(at_end() ? "EOF while parsing a list" : "expected `,` or `]`"));
      }
    }
    case '{': {
      // Members of a nested object are read like those of the outer one.
      ++pos_;
      // next_key works with the one first_member_ flag, so the outer value is saved and put back.
      // After an empty nested object the flag would otherwise stay true, and the outer next_key
      // would refuse the comma that follows.
      const bool outer_first_member = first_member_;
      first_member_ = true;
      while (true) {
        auto key = next_key();
        if (!key) {
          return std::unexpected(key.error());
        }
        if (!*key) {
          break;
        }
        if (auto ok = skip_value_at(depth + 1); !ok) {
          return ok;
        }
      }
      first_member_ = outer_first_member;
      return {};
    }
    default:
      if (peek() == '-' || is_digit(peek())) {
        auto number = parse_number();
        if (!number) {
          return std::unexpected(number.error());
        }
        return {};
      }
      return std::unexpected(error_here(at_end() ? "EOF while parsing a value" : "expected value"));
  }
}

}  // namespace corvane
