/*
 * Opens addresses with open_url while a fake browser records what the desktop hands it, then
 * compares the records with the input. The handler records on its own time, so each check waits
 * for a count of records, and a check for none waits a short while.
 */
#include "framework/plugins/opener/open_url.h"

#include <gtest/gtest.h>

#include <future>

#include "tests/engine/plugins/support/fake_browser.h"
#include "tests/engine/plugins/support/temporary_home.h"

namespace sash::plugins {
namespace {

using namespace std::chrono_literals;

class OpenUrl : public ::testing::Test {
 protected:
  sash::testing::FakeBrowser browser_{sash::testing::TemporaryHome::process().data_home()};
};

TEST_F(OpenUrl, HandsTheFullTextToTheDefaultApplicationOfItsScheme) {
  const std::vector<std::string> urls = {
      "https://accounts.example.com/sign-in?next=%2Fhome&state=a%20b#frag",
      "http://127.0.0.1:9/plain",
      "mailto:team@example.com?subject=Hello%20there",
  };
  // The reference points into the vector, so &url - urls.data() is the index: the third address
  // waits for 3 records. A loop by value would break this.
  for (const std::string& url : urls) {
    auto opened = open_url(url);
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    // One at a time, so the records keep the order.
    ASSERT_EQ(browser_.wait_for_urls(&url - urls.data() + 1, 10s).size(),
              static_cast<std::size_t>(&url - urls.data() + 1));
  }
  EXPECT_EQ(browser_.wait_for_urls(urls.size(), 10s), urls);
}

TEST_F(OpenUrl, FindsTheHandlerWhateverTheCaseOfTheScheme) {
  ASSERT_TRUE(open_url("HTTPS://example.com/").has_value());
  EXPECT_EQ(browser_.wait_for_urls(1, 10s), std::vector<std::string>{"HTTPS://example.com/"});
}

TEST_F(OpenUrl, WorksFromAWorkerThread) {
  // get() blocks this thread without running its main context, so open_url must finish without
  // help from it.
  auto opened = std::async(std::launch::async, [] { return open_url("https://example.com/w"); });
  ASSERT_TRUE(opened.get().has_value());
  EXPECT_EQ(browser_.wait_for_urls(1, 10s), std::vector<std::string>{"https://example.com/w"});
}

TEST_F(OpenUrl, FailsWithoutAHandlerOrAScheme) {
  auto unhandled = open_url("corvane-unhandled://x");
  ASSERT_FALSE(unhandled.has_value());
  EXPECT_NE(unhandled.error().message.find("corvane-unhandled"), std::string::npos)
      << unhandled.error().message;
  // No text at all, a text without a colon, and an empty scheme before the colon.
  for (const char* text : {"", "example.com/path", "://missing"}) {
    EXPECT_FALSE(open_url(text).has_value()) << text;
  }
  EXPECT_TRUE(browser_.wait_for_urls(1, 300ms).empty());
}

}  // namespace
}  // namespace sash::plugins
