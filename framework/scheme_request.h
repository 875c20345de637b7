#pragma once

// One pending request of a custom URL scheme, shared by its responders. The
// first answer wins; a request nobody answers fails once the last holder is
// gone. WebKit objects are touched on the main thread only.

#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <string>

#include "framework/glib_ptr.h"
#include "framework/scheme.h"

namespace sash::detail {

struct SchemeRequestState {
  explicit SchemeRequestState(WebKitURISchemeRequest* request);
  SchemeRequestState(const SchemeRequestState&) = delete;
  SchemeRequestState& operator=(const SchemeRequestState&) = delete;
  ~SchemeRequestState();

  // False when the request was already answered.
  bool answer(UriSchemeResponse response);

  GObjectPtr<WebKitURISchemeRequest> request;
  std::atomic<bool> answered{false};
};

// The request as the app's handler sees it, without its body. Main thread.
UriSchemeRequest read_request(WebKitURISchemeRequest* request);

}  // namespace sash::detail
