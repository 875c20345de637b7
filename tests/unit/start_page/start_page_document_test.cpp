/*
 * Checks how the start page is put together from its template, mark, script module and home
 * address, and how it is served. The template tests establish that each placeholder occurs once
 * and that the inserted texts hold none, which the later counts and size sum rely on. The response
 * test then compares its body with the assembled page.
 */
#include "src/start_page/start_page_document.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "web/page_texts.h"

namespace corvane::start_page {
namespace {

constexpr std::string_view kHome = "https://app.corvane.com/";

// Counts overlapping matches too, since the search resumes one character after the last hit: "aa"
// occurs twice in "aaa".
std::size_t count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST(StartPageTemplateTest, HoldsEachPlaceholderOnce) {
  EXPECT_EQ(count(web::START_PAGE_TEMPLATE, "__CORVANE_MARK__"), 1U);
  EXPECT_EQ(count(web::START_PAGE_TEMPLATE, "__CORVANE_START_SCRIPT__"), 1U);
  EXPECT_EQ(count(web::START_PAGE_TEMPLATE, "__CORVANE_HOME__"), 1U);
  // The module sits inside an inline script element, where "</script" would end the element early,
  // even within a string.
  for (const auto text : {web::START_PAGE_MARK, web::START_PAGE_MODULE}) {
    EXPECT_EQ(text.find("__CORVANE_"), std::string_view::npos);
    EXPECT_EQ(text.find("</script"), std::string_view::npos);
  }
}

TEST(StartPageDocumentTest, PutsTheMarkTheModuleAndTheHomeLiteralIn) {
  const std::string page = assemble_start_page(kHome);
  EXPECT_EQ(page.find("__CORVANE_"), std::string::npos);
  EXPECT_EQ(count(page, web::START_PAGE_MARK), 1U);
  EXPECT_EQ(count(page, web::START_PAGE_MODULE), 1U);
  EXPECT_NE(page.find("<div class=\"startup-mark\" aria-hidden=\"true\">" +
                      std::string(web::START_PAGE_MARK) + "<span>corvane</span>"),
            std::string::npos);
  EXPECT_NE(page.find("<script type=\"module\">\n" + std::string(web::START_PAGE_MODULE)),
            std::string::npos);
  EXPECT_NE(page.find("resolveTarget(\"https://app.corvane.com/\", "), std::string::npos);
  // The placeholders are 16, 24 and 16 characters long, and the 2 stands for the quotes around the
  // home literal. kHome needs no escaping, so its 24 characters become 26 in place of 16. A stray
  // or lost byte anywhere breaks the sum.
  EXPECT_EQ(page.size(), web::START_PAGE_TEMPLATE.size() - 16 - 24 - 16 +
                             web::START_PAGE_MARK.size() + web::START_PAGE_MODULE.size() +
                             kHome.size() + 2);
}

// The address itself contains a placeholder name, which must survive as plain text. Scanning
// inserted text again for placeholders would put the mark in a second time and fail the count.
TEST(StartPageDocumentTest, EscapesTheHomeLiteralAndInsertsItVerbatimOtherwise) {
  const std::string page = assemble_start_page("https://h.test/?q=a\\b&m=__CORVANE_MARK__&\"x\"");
  EXPECT_NE(page.find("resolveTarget(\"https://h.test/?q=a\\\\b&m=__CORVANE_MARK__&\\\"x\\\"\", "),
            std::string::npos);
  EXPECT_EQ(count(page, web::START_PAGE_MARK), 1U);
}

TEST(StartPageDocumentTest, CarriesTheTextsOfTheThreeSurfaces) {
  const std::string page = assemble_start_page(kHome);
  for (const char* text : {
           "<html lang=\"en\" data-state=\"loading\">",
           "<title>corvane</title>",
           "<span>loading...</span>",
           "<p class=\"offline-title\">Can\u2019t reach corvane</p>",
           "<p class=\"offline-detail\">Check your internet connection. corvane opens as soon as "
           "it can connect.</p>",
           "<button type=\"button\" id=\"retry\">Try again</button>",
           "'Trying again\u2026'",
           "data-sash-drag-region",
       }) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
}

TEST(StartPageResponseTest, IsTheSamePageWithExactlyItsThreeHeaders) {
  const StartPageResponse response = start_page_response(kHome);
  EXPECT_EQ(response.status, 200);
  // Taking the type from the response compares the whole header collection, so an added header
  // fails as well as a changed one. The policy starts from 'none', so each kind of load the page
  // needs has to be listed.
  const decltype(response.headers) expected = {
      {"content-type", "text/html; charset=utf-8"},
      {"cache-control", "no-store"},
      {"content-security-policy",
       "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:; "
       "connect-src https: http: ipc: ipc://localhost; base-uri 'none'; form-action 'none'"},
  };
  EXPECT_EQ(response.headers, expected);
  EXPECT_EQ(response.body, assemble_start_page(kHome));
}

}  // namespace
}  // namespace corvane::start_page
