/*
 * Checks how a calling page is classed as Local or Remote by comparing its parsed URL with the
 * frontend's and with a list of custom schemes. Either match makes the page Local; otherwise it is
 * Remote.
 */
#include "framework/access/caller_origin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/url/url.h"

namespace sash {
namespace {

url::Url parsed(const char* text) {
  auto result = url::parse(text);
  EXPECT_TRUE(result) << text;
  return *result;
}

// Scheme, host and port have to agree, while path, query and fragment do not count. Host case and
// an explicit default port make no difference, but a loopback address and "localhost" are
// different hosts.
TEST(ClassifyCaller, FrontendOriginAndCustomSchemesAreLocal) {
  // A page with this scheme is Local although its origin differs from the frontend's. The "ipc"
  // row is Remote because that scheme is not listed.
  const std::vector<std::string> schemes = {"corvane-start"};
  struct Case {
    const char* frontend;
    const char* caller;
    CallerOrigin expected;
  };
  const Case cases[] = {
      {"https://app.corvane.com/", "https://app.corvane.com/inbox?q=1#x", CallerOrigin::Local},
      {"https://app.corvane.com/", "https://app.corvane.com", CallerOrigin::Local},
      {"https://app.corvane.com/", "https://app.corvane.com:443/", CallerOrigin::Local},
      {"https://app.corvane.com/", "https://APP.corvane.com/", CallerOrigin::Local},
      {"https://app.corvane.com/", "http://app.corvane.com/", CallerOrigin::Remote},
      {"https://app.corvane.com/", "https://app.corvane.com:8443/", CallerOrigin::Remote},
      {"https://app.corvane.com/", "https://corvane.com/", CallerOrigin::Remote},
      {"https://app.corvane.com/", "https://app.corvane.com.evil.test/", CallerOrigin::Remote},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/x", CallerOrigin::Local},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8081/", CallerOrigin::Remote},
      {"http://127.0.0.1:8080/", "http://localhost:8080/", CallerOrigin::Remote},
      {"https://app.corvane.com/", "corvane-start://localhost", CallerOrigin::Local},
      {"https://app.corvane.com/", "corvane-start://localhost/?to=x", CallerOrigin::Local},
      {"https://app.corvane.com/", "ipc://localhost/", CallerOrigin::Remote},
      {"https://app.corvane.com/", "about:blank", CallerOrigin::Remote},
      {"https://app.corvane.com/", "data:text/html,x", CallerOrigin::Remote},
  };
  for (const Case& c : cases) {
    // The rows hold the frontend first, but the call takes the caller first. Swapping them would
    // go unnoticed in rows where both share an origin.
    EXPECT_EQ(classify_caller(parsed(c.caller), parsed(c.frontend), schemes), c.expected)
        << c.caller << " against " << c.frontend;
  }
}

// The scheme list is empty, so the comparison with the frontend alone decides.
TEST(ClassifyCaller, OpaqueHostsOfTheFrontendSchemeAreNotTheFrontend) {
  // Both without a host: same scheme alone must not make a page local.
  EXPECT_EQ(classify_caller(parsed("mailto:a@b.test"), parsed("mailto:c@d.test"), {}),
            CallerOrigin::Remote);
}

}  // namespace
}  // namespace sash
