#pragma once

// The start page as served: the template with the mark, the script module and
// the home literal put in, and the response that carries it.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::start_page {

inline constexpr std::string_view START_PAGE_CONTENT_SECURITY_POLICY =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:; "
    "connect-src https: http: ipc: ipc://localhost; base-uri 'none'; form-action 'none'";

// hosted_url: the serialization of the hosted URL, the page's home.
std::string assemble_start_page(std::string_view hosted_url);

struct StartPageResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Status 200, content-type, cache-control no-store, the policy, and the page.
StartPageResponse start_page_response(std::string_view hosted_url);

}  // namespace corvane::start_page
