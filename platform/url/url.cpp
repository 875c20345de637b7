/*
 * Serves the components of a URL as slices of one serialized string, href_, cut at stored offsets.
 * The views point into that string, so changing href_ can invalidate them. Clearing a component
 * removes its bytes together with the delimiters it no longer needs, and the offsets must be
 * updated in step. The origin is derived from the scheme type, except that a "blob" URL has its
 * path parsed as a URL of its own.
 */
#include "platform/url/url.h"

#include "platform/url/scheme.h"

namespace url {

std::string_view Url::username() const noexcept {
  return std::string_view(href_).substr(username_start_, username_end_ - username_start_);
}

std::string_view Url::password() const noexcept {
  if (username_end_ == host_start_ || href_[username_end_] != ':') {
    return {};
  }
  // Between the ":" and the "@".
  return std::string_view(href_).substr(username_end_ + 1, host_start_ - username_end_ - 2);
}

std::string_view Url::host() const noexcept {
  return std::string_view(href_).substr(host_start_, host_end_ - host_start_);
}

std::size_t Url::path_end() const noexcept {
  if (query_start_ != kNone) {
    return query_start_;
  }
  return fragment_start_ != kNone ? fragment_start_ : href_.size();
}

std::string_view Url::path() const noexcept {
  return std::string_view(href_).substr(path_start_, path_end() - path_start_);
}

// A bare "?" gives an empty view, while nullopt means there is no "?" at all.
std::optional<std::string_view> Url::query() const noexcept {
  if (query_start_ == kNone) {
    return std::nullopt;
  }
  const std::size_t end = fragment_start_ != kNone ? fragment_start_ : href_.size();
  return std::string_view(href_).substr(query_start_ + 1, end - query_start_ - 1);
}

std::optional<std::string_view> Url::fragment() const noexcept {
  if (fragment_start_ == kNone) {
    return std::nullopt;
  }
  return std::string_view(href_).substr(fragment_start_ + 1);
}

bool Url::is_special() const noexcept {
  return internal::is_special(scheme_type_);
}

void Url::erase(std::uint32_t from, std::uint32_t count) {
  href_.erase(from, count);
  for (std::uint32_t* offset : {&scheme_end_, &username_start_, &username_end_, &host_start_,
                                &host_end_, &path_start_, &query_start_, &fragment_start_}) {
    // kNone is a marker, not a position, so it must not be shifted.
    if (*offset == kNone || *offset <= from) {
      continue;
    }
    // Offsets inside the erased bytes collapse onto its start.
    *offset = *offset >= from + count ? *offset - count : from;
  }
}

void Url::clear_username() {
  if (username_end_ == username_start_) {
    return;
  }
  // Without a password the "@" has nothing left to separate and goes too; otherwise ":p@" stays.
  if (password().empty()) {
    erase(username_start_, host_start_ - username_start_);
  } else {
    erase(username_start_, username_end_ - username_start_);
  }
}

void Url::clear_password() {
  if (password().empty()) {
    return;
  }
  if (username_end_ == username_start_) {
    erase(username_start_, host_start_ - username_start_);
  } else {
    erase(username_end_, host_start_ - 1 - username_end_);
  }
}

void Url::clear_query() {
  if (query_start_ == kNone) {
    return;
  }
  const std::uint32_t start = query_start_;
  const std::size_t end = fragment_start_ != kNone ? fragment_start_ : href_.size();
  // erase() leaves an offset equal to `start` in place, so it has to be reset here, and before the
  // strip below, which does nothing while a query is recorded.
  query_start_ = kNone;
  erase(start, static_cast<std::uint32_t>(end - start));
  strip_trailing_spaces_from_opaque_path();
}

void Url::clear_fragment() {
  if (fragment_start_ == kNone) {
    return;
  }
  // The fragment is the last component, so truncating moves no other offset.
  href_.resize(fragment_start_);
  fragment_start_ = kNone;
  strip_trailing_spaces_from_opaque_path();
}

void Url::strip_trailing_spaces_from_opaque_path() {
  // Spaces at the end of the href would be trimmed away when it is parsed.
  if (!opaque_path_ || query_start_ != kNone || fragment_start_ != kNone) {
    return;
  }
  // Stopping at path_start_ keeps the scheme intact even if the path is all spaces.
  while (href_.size() > path_start_ && href_.back() == ' ') {
    href_.pop_back();
  }
}

Origin Url::origin() const {
  using internal::SchemeType;
  switch (scheme_type_) {
    case SchemeType::kHttp:
    case SchemeType::kHttps:
    case SchemeType::kWs:
    case SchemeType::kWss:
    case SchemeType::kFtp:
      return Origin(std::string(scheme()), std::string(host()), port_);
    case SchemeType::kFile:
      return Origin::opaque();
    case SchemeType::kNotSpecial:
      break;
  }
  if (scheme() == "blob") {
    // A blob URL has the origin of the http(s) URL it embeds.
    const auto inner = parse(path());
    // A failed parse or any other inner scheme falls through to an opaque origin. Accepting just
    // http(s) also keeps nested blob URLs from recursing.
    if (inner &&
        (inner->scheme_type_ == SchemeType::kHttp || inner->scheme_type_ == SchemeType::kHttps)) {
      return inner->origin();
    }
  }
  return Origin::opaque();
}

std::string_view describe(ParseError error) noexcept {
  switch (error) {
    case ParseError::kRelativeUrlWithoutBase:
      return "relative URL without a base";
    case ParseError::kRelativeUrlWithOpaqueBase:
      return "relative URL against a base without a hierarchical path";
    case ParseError::kHostMissing:
      return "empty host";
    case ParseError::kInvalidHost:
      return "invalid host";
    case ParseError::kInvalidIpv4:
      return "invalid IPv4 address";
    case ParseError::kInvalidIpv6:
      return "invalid IPv6 address";
    case ParseError::kInvalidPort:
      return "invalid port";
    case ParseError::kInputTooLong:
      return "URL too long";
  }
  return "invalid URL";
}

}  // namespace url
