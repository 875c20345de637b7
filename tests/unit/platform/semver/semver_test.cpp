#include "platform/semver/semver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace semver = platform::semver;

TEST(SemverTest, ReadsThePackageVersion) {
  auto v = semver::parse("0.1.3");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->major, 0u);
  EXPECT_EQ(v->minor, 1u);
  EXPECT_EQ(v->patch, 3u);
  EXPECT_TRUE(v->pre.empty());
  EXPECT_TRUE(v->build.empty());
  EXPECT_EQ(semver::to_string(*v), "0.1.3");
}

TEST(SemverTest, ValidTextsRoundTrip) {
  for (const char* text :
       {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7", "1.0.0-x.7.z.92", "1.0.0+20130313144700",
        "1.0.0-beta+exp.sha.5114f85", "1.0.0+21AF26D3----117B344092BD", "18446744073709551615.0.0",
        "1.0.0-alpha+001"}) {
    auto v = semver::parse(text);
    ASSERT_TRUE(v) << text << ": " << v.error();
    EXPECT_EQ(semver::to_string(*v), text);
  }
}

TEST(SemverTest, SplitsPreReleaseAndBuildIdentifiers) {
  auto v = semver::parse("2.3.4-rc.1+build.007");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->pre, (std::vector<std::string>{"rc", "1"}));
  EXPECT_EQ(v->build, (std::vector<std::string>{"build", "007"}));
}

TEST(SemverTest, RejectsMalformedTexts) {
  for (const char* text : {"", "1", "1.2", "1.2.", "01.2.3", "1.02.3", "1.2.03", "1.2.3-",
                           "1.2.3-01", "1.2.3-a..b", "1.2.3+", "1.2.3+a..b", "1.2.3 ", "1.2.3x",
                           "v1.2.3", "1.2.3-a_b", "18446744073709551616.0.0", "1.2.3-+b"}) {
    EXPECT_FALSE(semver::parse(text)) << text;
  }
}

TEST(SemverTest, ErrorSaysWhatAndWhere) {
  auto v = semver::parse("0.01.3");
  ASSERT_FALSE(v);
  EXPECT_NE(v.error().find("leading zero"), std::string::npos) << v.error();
  EXPECT_NE(v.error().find("position 2"), std::string::npos) << v.error();
}

}  // namespace
