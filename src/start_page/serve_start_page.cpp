/*
 * Turns the document and headers from start_page_response into the framework's response, either
 * directly or through a handler that owns the callback giving the hosted URL.
 */
#include "src/start_page/serve_start_page.h"

#include <utility>

#include "src/start_page/start_page_document.h"

namespace corvane::start_page {

void serve_start_page(std::string_view hosted_url, const sash::App&, const sash::UriSchemeRequest&,
                      const sash::UriSchemeResponder& responder) {
  StartPageResponse page = start_page_response(hosted_url);
  responder.respond(sash::UriSchemeResponse{
      .status = static_cast<std::uint16_t>(page.status),
      .headers = std::move(page.headers),
      .body = std::move(page.body),
  });
}

sash::UriSchemeHandler start_page_handler(std::function<std::string()> hosted_url) {
  return [hosted_url = std::move(hosted_url)](const sash::App& app, sash::UriSchemeRequest request,
                                              sash::UriSchemeResponder responder) {
    // The string from hosted_url() lives until this call returns, which covers the view passed in.
    serve_start_page(hosted_url(), app, request, responder);
  };
}

}  // namespace corvane::start_page
