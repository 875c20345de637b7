#pragma once

// Byte classes of the URL grammar. Input is UTF-8, so every byte at or above
// 0x80 belongs to a non-ASCII code point and none of these ASCII classes.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/url/byte_block.h"

namespace url::internal {

// A set of bytes with constant-time lookup, for the scanning loops.
class ByteSet {
 public:
  static constexpr ByteSet of(std::string_view members) noexcept {
    ByteSet set;
    for (const char c : members) {
      set.members_[static_cast<unsigned char>(c)] = true;
    }
    return set;
  }

  constexpr bool contains(char c) const noexcept { return members_[static_cast<unsigned char>(c)]; }

  // The first position at or after `from` that holds a member, or the size.
  // Four bytes per step while none of them is a member.
  constexpr std::size_t find_in(std::string_view s, std::size_t from) const noexcept {
    while (from + 4 <= s.size() && !(contains(s[from]) | contains(s[from + 1]) |
                                     contains(s[from + 2]) | contains(s[from + 3]))) {
      from += 4;
    }
    while (from < s.size() && !contains(s[from])) {
      ++from;
    }
    return from;
  }

  // The first position at or after `from` that holds a non-member, or the size.
  constexpr std::size_t find_not_in(std::string_view s, std::size_t from) const noexcept {
    while (from < s.size() && contains(s[from])) {
      ++from;
    }
    return from;
  }

 private:
  std::array<bool, 256> members_{};
};

// What ends an authority, a host or a path segment.
inline constexpr ByteSet kDelimiters = ByteSet::of("/?#");
inline constexpr ByteSet kSpecialDelimiters = ByteSet::of("/?#\\");
inline constexpr ByteSet kSchemeCodePoints =
    ByteSet::of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
// The delimiters and the "@" that ends userinfo.
inline constexpr ByteSet kAuthorityStops = ByteSet::of("/?#@");
inline constexpr ByteSet kSpecialAuthorityStops = ByteSet::of("/?#\\@");
// The delimiters, the ":" before a port and the "[" of an IPv6 address.
inline constexpr ByteSet kHostStops = ByteSet::of("/?#:[");
inline constexpr ByteSet kSpecialHostStops = ByteSet::of("/?#\\:[");

constexpr bool is_ascii_digit(char c) noexcept {
  return c >= '0' && c <= '9';
}

constexpr bool is_ascii_hex_digit(char c) noexcept {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

constexpr bool is_ascii_alpha(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr bool is_ascii_alphanumeric(char c) noexcept {
  return is_ascii_alpha(c) || is_ascii_digit(c);
}

constexpr char to_ascii_lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

constexpr unsigned hex_value(char c) noexcept {
  if (is_ascii_digit(c)) {
    return static_cast<unsigned>(c - '0');
  }
  return static_cast<unsigned>(to_ascii_lower(c) - 'a' + 10);
}

constexpr bool is_non_ascii(char c) noexcept {
  return static_cast<unsigned char>(c) >= 0x80;
}

constexpr bool is_c0_control_or_space(char c) noexcept {
  return static_cast<unsigned char>(c) <= 0x20;
}

constexpr bool is_ascii_tab_or_newline(char c) noexcept {
  return c == '\t' || c == '\n' || c == '\r';
}

// Nearly every input has none, and only a byte below 0x0E can be one: a
// quick look for those first, a closer one only when there is one.
inline bool contains_ascii_tab_or_newline(std::string_view s) noexcept {
  return has_byte_below(s, 0x0E) && std::ranges::any_of(s, is_ascii_tab_or_newline);
}

constexpr bool is_scheme_code_point(char c) noexcept {
  return is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.';
}

constexpr bool is_forbidden_host_code_point(char c) noexcept {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

constexpr bool is_forbidden_domain_code_point(char c) noexcept {
  return is_forbidden_host_code_point(c) || static_cast<unsigned char>(c) <= 0x1F || c == '%' ||
         c == 0x7F;
}

// "C:" or "C|".
constexpr bool is_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// "C:" only.
constexpr bool is_normalized_windows_drive_letter(std::string_view s) noexcept {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}

// A drive letter followed by nothing or by a path, query or fragment delimiter.
constexpr bool starts_with_windows_drive_letter(std::string_view s) noexcept {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) {
    return false;
  }
  if (s.size() == 2) {
    return true;
  }
  const char next = s[2];
  return next == '/' || next == '\\' || next == '?' || next == '#';
}

constexpr bool equals_ascii_case_insensitive(std::string_view s, std::string_view lower) noexcept {
  if (s.size() != lower.size()) {
    return false;
  }
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (to_ascii_lower(s[i]) != lower[i]) {
      return false;
    }
  }
  return true;
}

// "." or its percent-encoded form.
constexpr bool is_single_dot_segment(std::string_view s) noexcept {
  return s == "." || equals_ascii_case_insensitive(s, "%2e");
}

// ".." with either dot possibly percent-encoded.
constexpr bool is_double_dot_segment(std::string_view s) noexcept {
  switch (s.size()) {
    case 2:
      return s == "..";
    case 4:
      return equals_ascii_case_insensitive(s, ".%2e") || equals_ascii_case_insensitive(s, "%2e.");
    case 6:
      return equals_ascii_case_insensitive(s, "%2e%2e");
    default:
      return false;
  }
}

}  // namespace url::internal
