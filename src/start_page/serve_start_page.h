#pragma once

// The handler of the corvane-start scheme: every request, whatever its
// method, path, query or headers, is answered with the start page.

#include <functional>
#include <string>
#include <string_view>

#include "framework/scheme.h"

namespace sash {
class App;
}

namespace corvane::start_page {

// hosted_url: the serialization of the hosted URL, the page's home. Answers
// before it returns.
void serve_start_page(std::string_view hosted_url, const sash::App& app,
                      const sash::UriSchemeRequest& request,
                      const sash::UriSchemeResponder& responder);

// The framework's scheme handler around serve_start_page; hosted_url is asked
// for the hosted URL's serialization afresh on every request.
sash::UriSchemeHandler start_page_handler(std::function<std::string()> hosted_url);

}  // namespace corvane::start_page
