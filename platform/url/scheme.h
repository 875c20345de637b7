/*
 * Maps a scheme name to a small enum value, which then tells whether the scheme is special and
 * which port it implies.
 */
#pragma once

// The special schemes and their default ports.

#include <cstdint>
#include <optional>
#include <string_view>

namespace url::internal {

enum class SchemeType : std::uint8_t { kNotSpecial, kHttp, kHttps, kWs, kWss, kFtp, kFile };

// Switching on the length first leaves at most two candidates to compare. The match is
// case-sensitive: "HTTP" gives kNotSpecial, so the name must already be lowercase.
constexpr SchemeType scheme_type(std::string_view scheme) noexcept {
  switch (scheme.size()) {
    case 2:
      return scheme == "ws" ? SchemeType::kWs : SchemeType::kNotSpecial;
    case 3:
      return scheme == "wss"   ? SchemeType::kWss
             : scheme == "ftp" ? SchemeType::kFtp
                               : SchemeType::kNotSpecial;
    case 4:
      return scheme == "http"   ? SchemeType::kHttp
             : scheme == "file" ? SchemeType::kFile
                                : SchemeType::kNotSpecial;
    case 5:
      return scheme == "https" ? SchemeType::kHttps : SchemeType::kNotSpecial;
    default:
      return SchemeType::kNotSpecial;
  }
}

constexpr bool is_special(SchemeType type) noexcept {
  return type != SchemeType::kNotSpecial;
}

// Special does not imply a port: kFile yields nullopt, just as kNotSpecial does.
constexpr std::optional<std::uint16_t> default_port(SchemeType type) noexcept {
  switch (type) {
    case SchemeType::kHttp:
    case SchemeType::kWs:
      return 80;
    case SchemeType::kHttps:
    case SchemeType::kWss:
      return 443;
    case SchemeType::kFtp:
      return 21;
    case SchemeType::kFile:
    case SchemeType::kNotSpecial:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace url::internal
