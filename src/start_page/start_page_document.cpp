/*
 * Builds the page by filling placeholders in a copy of the template, then wraps it with its
 * headers.
 */
#include "src/start_page/start_page_document.h"

#include "src/start_page/json_string_literal.h"
#include "web/page_texts.h"

namespace corvane::start_page {
namespace {

// Scanning resumes after each inserted text, so a replacement is never
// searched again.
void replace_all(std::string& text, std::string_view placeholder, std::string_view replacement) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + replacement.size())) {
    text.replace(at, placeholder.size(), replacement);
  }
}

}  // namespace

std::string assemble_start_page(std::string_view hosted_url) {
  const std::string home = json_string_literal(hosted_url);
  std::string page(web::START_PAGE_TEMPLATE);
  replace_all(page, "__CORVANE_MARK__", web::START_PAGE_MARK);
  replace_all(page, "__CORVANE_START_SCRIPT__", web::START_PAGE_MODULE);
  // Home goes in last, so its placeholder would also be filled inside the mark and the module,
  // while text from the hosted URL is never searched for the other two. The literal brings its own
  // quotes.
  replace_all(page, "__CORVANE_HOME__", home);
  return page;
}

StartPageResponse start_page_response(std::string_view hosted_url) {
  // no-store keeps a page with an earlier home from being reused out of a cache.
  return StartPageResponse{
      .status = 200,
      .headers =
          {
              {"content-type", "text/html; charset=utf-8"},
              {"cache-control", "no-store"},
              {"content-security-policy", std::string(START_PAGE_CONTENT_SECURITY_POLICY)},
          },
      .body = assemble_start_page(hosted_url),
  };
}

}  // namespace corvane::start_page
