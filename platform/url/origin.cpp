/*
 * Builds origins from scheme, host and optional port, writes them as text and compares them.
 */
#include <string>
#include <utility>

#include "platform/url/url.h"

namespace url {

Origin::Origin(std::string scheme, std::string host, std::optional<std::uint16_t> port)
    : opaque_(false), scheme_(std::move(scheme)), host_(std::move(host)), port_(port) {}

std::string Origin::ascii_serialization() const {
  if (opaque_) {
    return "null";
  }
  std::string out = scheme_ + "://" + host_;
  if (port_) {
    out += ':';
    out += std::to_string(*port_);
  }
  return out;
}

bool operator==(const Origin& a, const Origin& b) noexcept {
  // Two opaque origins never match, so an opaque origin is unequal even to itself, although both
  // serialize to "null".
  return !a.opaque_ && !b.opaque_ && a.scheme_ == b.scheme_ && a.host_ == b.host_ &&
         a.port_ == b.port_;
}

}  // namespace url
