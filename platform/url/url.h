#pragma once

// URLs as web browsers read them: parsing against an optional base, the
// normalised serialization (href) and its components, origins, and the
// application/x-www-form-urlencoded serializer.
//
// Input is UTF-8. Bytes that do not form valid UTF-8 are percent-encoded as
// they are in paths, queries and fragments, and make a domain invalid.
//
// All functions are thread-safe; a Url is a plain value.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace url {

namespace internal {
class Parser;
enum class SchemeType : std::uint8_t;
}  // namespace internal

enum class ParseError {
  kRelativeUrlWithoutBase,
  kRelativeUrlWithOpaqueBase,
  kHostMissing,
  kInvalidHost,
  kInvalidIpv4,
  kInvalidIpv6,
  kInvalidPort,
  kInputTooLong,
};

// A short English text for the error, e.g. "invalid host".
std::string_view describe(ParseError error) noexcept;

// A scheme, host and port, or an opaque origin that equals no other origin.
class Origin {
 public:
  static Origin opaque() { return Origin(); }
  Origin(std::string scheme, std::string host, std::optional<std::uint16_t> port);

  bool is_opaque() const noexcept { return opaque_; }
  std::string_view scheme() const noexcept { return scheme_; }
  std::string_view host() const noexcept { return host_; }
  // Absent when it is the scheme's default port.
  std::optional<std::uint16_t> port() const noexcept { return port_; }

  // "scheme://host[:port]", or "null" for an opaque origin.
  std::string ascii_serialization() const;

  // Same origin: tuple origins compare scheme, host and port. Opaque origins
  // carry no identity here, so an opaque origin is unequal to every origin,
  // itself and its copies included.
  friend bool operator==(const Origin& a, const Origin& b) noexcept;

 private:
  Origin() = default;

  bool opaque_ = true;
  std::string scheme_;
  std::string host_;
  std::optional<std::uint16_t> port_;
};

class Url {
 public:
  // The serialization; every component below is a view into it.
  std::string_view href() const noexcept { return href_; }
  // Without the trailing ":".
  std::string_view scheme() const noexcept {
    return std::string_view(href_).substr(0, scheme_end_);
  }
  std::string_view username() const noexcept;
  std::string_view password() const noexcept;
  // The serialized host (IPv6 in brackets); empty when there is none.
  std::string_view host() const noexcept;
  bool has_host() const noexcept { return has_host_; }
  // Absent when none was given or it is the scheme's default port.
  std::optional<std::uint16_t> port() const noexcept { return port_; }
  // The serialized path; for an opaque path, the path text itself.
  std::string_view path() const noexcept;
  // Without the "?"; absent when the URL has no query.
  std::optional<std::string_view> query() const noexcept;
  // Without the "#"; absent when the URL has no fragment.
  std::optional<std::string_view> fragment() const noexcept;
  bool has_opaque_path() const noexcept { return opaque_path_; }
  bool is_special() const noexcept;

  Origin origin() const;

  void clear_username();
  void clear_password();
  // Removes the query together with its "?".
  void clear_query();
  // Removes the fragment together with its "#".
  void clear_fragment();

  friend bool operator==(const Url& a, const Url& b) noexcept { return a.href_ == b.href_; }

 private:
  friend class internal::Parser;
  static constexpr std::uint32_t kNone = UINT32_MAX;

  Url() = default;
  std::size_t path_end() const noexcept;
  // Removes `count` bytes at `from` and moves the offsets behind them.
  void erase(std::uint32_t from, std::uint32_t count);
  void strip_trailing_spaces_from_opaque_path();

  // scheme ":" ["//" [username [":" password] "@"] host [":" port]] ["/."] path
  // ["?" query] ["#" fragment]
  std::string href_;
  std::uint32_t scheme_end_ = 0;  // the ":" after the scheme
  std::uint32_t username_start_ = 0;
  std::uint32_t username_end_ = 0;  // a ":" here starts the password
  std::uint32_t host_start_ = 0;    // one past the "@" when there is userinfo
  std::uint32_t host_end_ = 0;
  std::uint32_t path_start_ = 0;
  std::uint32_t query_start_ = kNone;     // the "?"
  std::uint32_t fragment_start_ = kNone;  // the "#"
  std::optional<std::uint16_t> port_;
  internal::SchemeType scheme_type_{};
  bool has_host_ = false;
  bool opaque_path_ = false;
};

// Parses `input` on its own, or as a reference relative to `base`.
std::expected<Url, ParseError> parse(std::string_view input, const Url* base = nullptr);

// "name=value" pairs joined by "&", each side byte-serialized.
std::string form_urlencoded_serialize(
    std::span<const std::pair<std::string_view, std::string_view>> pairs);

// Appends `input` with ASCII letters, digits and "*-._" kept, space as "+" and
// every other byte as "%" and two uppercase hex digits.
void form_urlencoded_byte_serialize(std::string_view input, std::string& out);

// Replaces each "%" followed by two hex digits with that byte; any other "%"
// stays as it is.
std::string percent_decode(std::string_view input);

}  // namespace url
