#include "framework/access/caller_origin.h"

#include <algorithm>

namespace sash {

CallerOrigin classify_caller(const url::Url& caller, const url::Url& frontend,
                             std::span<const std::string> custom_schemes) {
  // Host compared only where there is one: an opaque host never matches.
  const bool same_origin = caller.scheme() == frontend.scheme() && caller.has_host() &&
                           frontend.has_host() && caller.host() == frontend.host() &&
                           caller.port() == frontend.port();
  if (same_origin || std::ranges::find(custom_schemes, caller.scheme()) != custom_schemes.end()) {
    return CallerOrigin::Local;
  }
  return CallerOrigin::Remote;
}

}  // namespace sash
