/*
 * Composes decoder messages from small pieces: one helper words the value that was found, another
 * lists the accepted names, and the public functions join them into a sentence. The functions
 * share no state and return plain text, so a caller can wrap one message in another.
 */
#include "diagnostics/json_decode_error.h"

#include <nlohmann/json.hpp>

namespace corvane::diagnostics {
namespace {

// One name gives `a`; two give one of `a`, `b`. The opening and closing backticks are added
// outside the loop, which supplies only the separators between names.
std::string one_of(std::span<const std::string_view> names) {
  if (names.empty()) {
    return "there are no names";
  }
  std::string text = names.size() == 1 ? "`" : "one of `";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      text += "`, `";
    }
    text += names[i];
  }
  text += "`";
  return text;
}

}  // namespace

std::string describe_unexpected(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Type::number_integer:
    case Type::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Type::number_float:
      return "floating point `" + value.dump() + "`";
    case Type::string:
      // The dump adds the quotes and escapes. The replace handler matters because the default one
      // throws on invalid UTF-8, while this one substitutes a replacement character.
      return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case Type::array:
      return "sequence";
    case Type::object:
      return "map";
    case Type::binary:
      return "byte array";
    // Leaves the switch for the fallback text below.
    case Type::discarded:
      break;
  }
  return "unknown value";
}

std::string invalid_type(const nlohmann::json& found, std::string_view expected) {
  return "invalid type: " + describe_unexpected(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view field) {
  return "missing field `" + std::string(field) + "`";
}

std::string unknown_field(std::string_view field, std::span<const std::string_view> expected) {
  return "unknown field `" + std::string(field) + "`, expected " + one_of(expected);
}

std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected) {
  return "unknown variant `" + std::string(variant) + "`, expected " + one_of(expected);
}

// Wrapping a type error for the value 5 gives: field `online`: invalid type: integer `5`, expected
// a boolean.
std::string in_field(std::string_view field, std::string_view message) {
  return "field `" + std::string(field) + "`: " + std::string(message);
}

}  // namespace corvane::diagnostics
