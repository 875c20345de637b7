/*
 * Checks two decisions made from a parsed URL: whether a main window may navigate there, and which
 * surface the page counts as. They differ on purpose in reach: other web origins may be visited,
 * yet only the hosted origin and the start page get a surface of their own, and the rest is
 * External.
 */
#include "src/main/navigation_policy.h"

#include <gtest/gtest.h>

#include <string>

#include "src/main/page_surface.h"

namespace corvane {
namespace {

url::Url parsed(std::string_view text) {
  auto url = url::parse(text);
  EXPECT_TRUE(url) << text;
  return *url;
}

TEST(AllowMainNavigation, WebSchemesAndTheStartPageOnly) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"http://anything.example/", true},
      {"https://other.example/path?q", true},
      {"HTTPS://upper.example/", true},
      {"blob:https://app.corvane.com/uuid", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"corvane-start://localhost/", true},
      {"corvane-start://localhost/any/path?to=x", true},
      {"corvane-start://localhost", false},
      {"corvane-start://elsewhere/", false},
      {"mailto:a@example.test", false},
      {"data:text/html,x", false},
      {"file:///etc/passwd", false},
      {"ftp://example.test/", false},
      {"ws://example.test/", false},
      {"wss://example.test/", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(allow_main_navigation(parsed(c.url)), c.allowed) << c.url;
  }
}

TEST(PageSurface, HostedOriginFirstThenStartPageElseExternal) {
  const url::Url hosted = parsed("https://app.corvane.com/");
  struct Case {
    const char* url;
    PageSurface surface;
  };
  // A blob URL takes the origin of the URL inside it, so it counts as Hosted. Scheme, host and
  // port must all agree: http, port 8443 and a subdomain each give External, while 443 equals the
  // default. The start page stays Start although its query holds the hosted address.
  const Case cases[] = {
      {"https://app.corvane.com/any/path?q=1#f", PageSurface::Hosted},
      {"https://app.corvane.com:443/", PageSurface::Hosted},
      {"blob:https://app.corvane.com/3b9c", PageSurface::Hosted},
      {"http://app.corvane.com/", PageSurface::External},
      {"https://app.corvane.com:8443/", PageSurface::External},
      {"https://eu.app.corvane.com/", PageSurface::External},
      {"about:blank", PageSurface::External},
      {"corvane-start://localhost/?to=https%3A%2F%2Fapp.corvane.com%2F", PageSurface::Start},
      {"corvane-start://localhost", PageSurface::External},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_surface(parsed(c.url), hosted), c.surface) << c.url;
  }
  EXPECT_EQ(surface_text(PageSurface::Hosted), "hosted");
  EXPECT_EQ(surface_text(PageSurface::Start), "start");
  EXPECT_EQ(surface_text(PageSurface::External), "external");
}

}  // namespace
}  // namespace corvane
