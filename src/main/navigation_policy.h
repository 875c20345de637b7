#pragma once

#include <string_view>

#include "platform/url/url.h"

namespace corvane {

// Main windows show http, https, blob and about pages of any host, and the
// start page; everything else is cancelled.
bool allow_main_navigation(const url::Url& url) noexcept;

// The URL text begins with the 26 bytes of START_PAGE_URL.
bool is_start_page(std::string_view href) noexcept;

}  // namespace corvane
