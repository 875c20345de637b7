#pragma once

// Decoder messages for JSON values that do not fit the expected shape. They
// say what was found and what was expected, in one familiar form.

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>

namespace corvane::diagnostics {

// How a found value reads in a message: string "x", integer `5`, null, map...
std::string describe_unexpected(const nlohmann::json& value);

std::string invalid_type(const nlohmann::json& found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view field);
std::string unknown_field(std::string_view field, std::span<const std::string_view> expected);
std::string unknown_variant(std::string_view variant, std::span<const std::string_view> expected);

// Prefixes a message with the field it is about.
std::string in_field(std::string_view field, std::string_view message);

}  // namespace corvane::diagnostics
