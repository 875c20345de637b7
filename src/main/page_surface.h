#pragma once

// The kind of page a main window loads, for its page-load records.

#include <string_view>

#include "platform/url/url.h"

namespace corvane {

enum class PageSurface { Hosted, Start, External };

// Hosted: same origin as the hosted URL (tested first). Start: the start page.
PageSurface page_surface(const url::Url& page, const url::Url& hosted);

std::string_view surface_text(PageSurface surface) noexcept;

}  // namespace corvane
