#include "src/logging/compact_json.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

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

using Json = nlohmann::json;
using Object = Json::object_t;
using Array = Json::array_t;

// An object or array whose opening bracket is written, and the next of its
// members or elements to write.
struct OpenContainer {
  bool is_object = false;
  bool first = true;
  Object::const_iterator member{};
  Object::const_iterator members_end{};
  Array::const_iterator element{};
  Array::const_iterator elements_end{};

  bool done() const { return is_object ? member == members_end : element == elements_end; }
};

// The open containers, innermost last. Records nest a few levels, which fit
// in place; deeper values go on the heap, never on the call stack.
class OpenContainers {
 public:
  bool empty() const { return size_ == 0; }
  OpenContainer& innermost() { return size_ <= kInPlace ? in_place_[size_ - 1] : spilled_.back(); }
  void push(const OpenContainer& container) {
    if (size_ < kInPlace) {
      in_place_[size_] = container;
    } else {
      spilled_.push_back(container);
    }
    ++size_;
  }
  void pop() {
    if (size_ > kInPlace) {
      spilled_.pop_back();
    }
    --size_;
  }

 private:
  static constexpr std::size_t kInPlace = 8;
  std::array<OpenContainer, kInPlace> in_place_{};
  std::vector<OpenContainer> spilled_;
  std::size_t size_ = 0;
};

// Writes a value that is not an object or array with something in it; opens
// such a container instead, leaving its contents to the caller.
void append_or_open(std::string& out, const Json& value, OpenContainers& open) {
  using Type = Json::value_t;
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
      const auto& members = value.get_ref<const Object&>();
      if (members.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      OpenContainer container;
      container.is_object = true;
      container.member = members.begin();
      container.members_end = members.end();
      open.push(container);
      return;
    }
    case Type::array: {
      const auto& elements = value.get_ref<const Array&>();
      if (elements.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      OpenContainer container;
      container.element = elements.begin();
      container.elements_end = elements.end();
      open.push(container);
      return;
    }
    case Type::number_float:
    case Type::binary:
    case Type::discarded:
      // Records carry none of these; the library's own form serves.
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
  }
}

}  // namespace

void append_compact_json(std::string& out, const nlohmann::json& value) {
  OpenContainers open;
  append_or_open(out, value, open);
  while (!open.empty()) {
    OpenContainer& container = open.innermost();
    if (container.done()) {
      out += container.is_object ? '}' : ']';
      open.pop();
      continue;
    }
    if (!container.first) {
      out += ',';
    }
    container.first = false;
    const Json* next;
    if (container.is_object) {
      append_string(out, container.member->first);
      out += ':';
      next = &container.member->second;
      ++container.member;
    } else {
      next = &*container.element;
      ++container.element;
    }
    // May open a container, which moves `container`: it is not used again.
    append_or_open(out, *next, open);
  }
}

std::string compact_json(const nlohmann::json& value) {
  std::string out;
  out.reserve(128);
  append_compact_json(out, value);
  return out;
}

}  // namespace corvane::logging
