#include "framework/scheme_request.h"

#include <strings.h>

#include "framework/main_thread.h"
#include "framework/window_state.h"

namespace sash {
namespace detail {
namespace {

std::string reason_phrase(std::uint16_t status) {
  const char* phrase = soup_status_get_phrase(status);
  return phrase != nullptr ? phrase : "";
}

void finish(WebKitURISchemeRequest* request, const UriSchemeResponse& response) {
  GBytesPtr bytes(g_bytes_new(response.body.data(), response.body.size()));
  GObjectPtr<GInputStream> stream =
      GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> answer = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(response.body.size())));
  webkit_uri_scheme_response_set_status(answer.get(), response.status,
                                        reason_phrase(response.status).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    if (strcasecmp(name.c_str(), "content-type") == 0) {
      webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

// Runs `use` on the main thread with the request, then gives the reference
// back there. The reference travels inside the task alone: a copy left on a
// worker could be the last one and finalize the WebKit object on that thread.
// A task dropped because the loop has ended leaves the object alone.
template <class F>
void on_main_thread_with(GObjectPtr<WebKitURISchemeRequest> request, F use) {
  WebKitURISchemeRequest* raw = request.release();
  if (raw == nullptr) {
    return;
  }
  (void)post([raw, use = std::move(use)]() mutable {
    auto owned = GObjectPtr<WebKitURISchemeRequest>::adopt(raw);
    use(owned.get());
  });
}

}  // namespace

SchemeRequestState::SchemeRequestState(WebKitURISchemeRequest* raw)
    : request(GObjectPtr<WebKitURISchemeRequest>::ref(raw)) {}

SchemeRequestState::~SchemeRequestState() {
  const bool unanswered = !answered.exchange(true);
  on_main_thread_with(std::move(request), [unanswered](WebKitURISchemeRequest* pending) {
    if (unanswered) {
      GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "no response"));
      webkit_uri_scheme_request_finish_error(pending, error.get());
    }
  });
}

bool SchemeRequestState::answer(UriSchemeResponse response) {
  if (answered.exchange(true)) {
    return false;
  }
  on_main_thread_with(request, [response = std::move(response)](WebKitURISchemeRequest* target) {
    finish(target, response);
  });
  return true;
}

UriSchemeRequest read_request(WebKitURISchemeRequest* request) {
  UriSchemeRequest out;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  out.method = method != nullptr ? method : "GET";
  out.uri = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) {
      out.headers.emplace_back(name, value);
    }
  }
  // The body is never read: the engine crashes when a page's body is a Blob,
  // and a page may send any amount of it.
  if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
    if (std::shared_ptr<WindowState> window = window_of(view)) {
      out.webview_label = window->label;
    }
  }
  return out;
}

}  // namespace detail

std::optional<std::string_view> UriSchemeRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) {
      return value;
    }
  }
  return std::nullopt;
}

void UriSchemeResponder::respond(UriSchemeResponse response) const {
  state_->answer(std::move(response));
}

}  // namespace sash
