#pragma once

// Custom URL schemes answered by the app. The handler runs on the main thread
// and answers through the responder, once, from any thread and at any time;
// a request whose responders are all dropped unanswered fails in the page.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sash {

class App;

namespace detail {
struct SchemeRequestState;
}

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A page's request without its body, which handlers never get.
struct UriSchemeRequest {
  std::string method;
  std::string uri;
  HttpHeaders headers;
  // The label of the requesting web view (its window's label).
  std::string webview_label;

  // The first header of that name (case-insensitive).
  std::optional<std::string_view> header(std::string_view name) const;
};

struct UriSchemeResponse {
  std::uint16_t status = 200;
  HttpHeaders headers;
  std::string body;
};

class UriSchemeResponder {
 public:
  explicit UriSchemeResponder(std::shared_ptr<detail::SchemeRequestState> state)
      : state_(std::move(state)) {}
  // The first call answers the request; later calls do nothing.
  void respond(UriSchemeResponse response) const;

 private:
  std::shared_ptr<detail::SchemeRequestState> state_;
};

using UriSchemeHandler = std::function<void(const App&, UriSchemeRequest, UriSchemeResponder)>;

}  // namespace sash
