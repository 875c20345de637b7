#include "src/logging/compact_json.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "src/logging/utf8.h"

namespace corvane::logging {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Bytes that end a run copied as it is: the ones JSON escapes, and the start
// of every multi-byte sequence, which is checked before it is copied.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (unsigned c = 0; c < 256; ++c) {
    special[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
  }
  return special;
}();

// Whether any of the eight bytes at `bytes` is special, without a branch per
// byte: most text is long runs of plain ASCII.
bool has_special_byte(const char* bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  const auto has_zero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
  return ((word & kHighs) | below_space | has_zero(word ^ (kOnes * '"')) |
          has_zero(word ^ (kOnes * '\\'))) != 0;
}

void append_escape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (byte) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default: {
      const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 15]};
      out.append(escape, sizeof escape);
    }
  }
}

void append_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t copied = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (i + 8 <= text.size() && !has_special_byte(text.data() + i)) {
      i += 8;
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!kSpecial[byte]) {
      ++i;
      continue;
    }
    if (byte >= 0x80) {
      std::size_t bad = 0;
      if (const std::size_t length = utf8_sequence_length(text, i, bad); length != 0) {
        i += length;
        continue;
      }
      out.append(text, copied, i - copied);
      out.append(kReplacement);
      i += bad;
      copied = i;
      continue;
    }
    out.append(text, copied, i - copied);
    append_escape(out, byte);
    copied = ++i;
  }
  out.append(text, copied);
  out += '"';
}

template <class Integer>
void append_integer(std::string& out, Integer value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace

void append_compact_json(std::string& out, const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      out += "null";
      return;
    case Type::boolean:
      out += value.get<bool>() ? "true" : "false";
      return;
    case Type::number_integer:
      append_integer(out, value.get<std::int64_t>());
      return;
    case Type::number_unsigned:
      append_integer(out, value.get<std::uint64_t>());
      return;
    case Type::string:
      append_string(out, value.get_ref<const std::string&>());
      return;
    case Type::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.get_ref<const nlohmann::json::object_t&>()) {
        if (!first) {
          out += ',';
        }
        first = false;
        append_string(out, key);
        out += ':';
        append_compact_json(out, member);
      }
      out += '}';
      return;
    }
    case Type::array: {
      out += '[';
      bool first = true;
      for (const auto& element : value.get_ref<const nlohmann::json::array_t&>()) {
        if (!first) {
          out += ',';
        }
        first = false;
        append_compact_json(out, element);
      }
      out += ']';
      return;
    }
    case Type::number_float:
    case Type::binary:
    case Type::discarded:
      // Records carry none of these; the library's own form serves.
      out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
  }
}

std::string compact_json(const nlohmann::json& value) {
  std::string out;
  out.reserve(128);
  append_compact_json(out, value);
  return out;
}

}  // namespace corvane::logging
