/*
 * Sorts a page into one of three kinds, by origin and then by URL prefix, and names each kind for
 * the log.
 */
#include "src/main/page_surface.h"

#include "src/main/navigation_policy.h"

namespace corvane {

PageSurface page_surface(const url::Url& page, const url::Url& hosted) {
  if (page.origin() == hosted.origin()) {
    return PageSurface::Hosted;
  }
  if (is_start_page(page.href())) {
    return PageSurface::Start;
  }
  return PageSurface::External;
}

std::string_view surface_text(PageSurface surface) noexcept {
  switch (surface) {
    case PageSurface::Hosted:
      return "hosted";
    case PageSurface::Start:
      return "start";
    // Leaves the switch so that every path returns a text.
    case PageSurface::External:
      break;
  }
  return "external";
}

}  // namespace corvane
