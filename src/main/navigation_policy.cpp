/*
 * Judges a main window's navigation by scheme first, then by URL prefix.
 */
#include "src/main/navigation_policy.h"

#include "src/main/desktop_config.h"

namespace corvane {

// The slash ending START_PAGE_URL is part of the match, so a host such as "localhost2" fails.
bool is_start_page(std::string_view href) noexcept {
  return href.size() >= START_PAGE_URL.size() &&
         href.substr(0, START_PAGE_URL.size()) == START_PAGE_URL;
}

bool allow_main_navigation(const url::Url& url) noexcept {
  const std::string_view scheme = url.scheme();
  if (scheme == "http" || scheme == "https" || scheme == "blob" || scheme == "about") {
    return true;
  }
  return is_start_page(url.href());
}

}  // namespace corvane
