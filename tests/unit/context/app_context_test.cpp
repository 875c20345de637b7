/*
 * Checks the application context that build_app_context() puts together: its identity, its one
 * static capability, its access table and its assets. The hosted URL is an optional argument and
 * the source of several parts, so the tests compare those parts with the same URL after parsing.
 * The asset provider is passed in by the caller, and an empty one is enough for the tests that do
 * not look at assets.
 */
#include "context/app_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/hosted_notifications.h"
#include "corvane/build_settings.h"
#include "platform/semver/semver.h"
#include "platform/url/url.h"

namespace corvane::context {
namespace {

TEST(AppContext, CarriesTheBuiltInIdentity) {
  const sash::AppContext context = build_app_context({});
  const sash::AppConfiguration& config = context.configuration;
  EXPECT_EQ(config.product_name, "corvane");
  EXPECT_EQ(config.version, "0.1.3");
  EXPECT_EQ(config.identifier, build::kAppIdentifier);
  // Compared after parsing, because the parser may change the text, for instance by adding the "/"
  // path to a bare origin.
  EXPECT_EQ(config.frontend_url.href(), url::parse(build::kHostedUrl)->href());
  EXPECT_EQ(config.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                           "icons/128x128@2x.png",
                                                           "icons/icon.icns", "icons/icon.ico"}));

  const sash::PackageDetails& package = context.package;
  EXPECT_EQ(package.name, "corvane");
  // The two empty parts at the end mean that the version has no suffix, so it must turn back into
  // plain "0.1.3" below.
  EXPECT_EQ(package.version, (platform::semver::Version{0, 1, 3, {}, {}}));
  EXPECT_EQ(platform::semver::to_string(package.version), "0.1.3");
  EXPECT_EQ(package.authors, "");
  EXPECT_EQ(package.description, "corvane desktop application");
  EXPECT_EQ(package.package_name, "corvane-desktop");
}

TEST(AppContext, HoldsTheOneStaticCapability) {
  const sash::AppContext context = build_app_context({});
  ASSERT_EQ(context.configuration.capabilities.size(), 1u);
  const sash::CapabilityRecord& capability = context.configuration.capabilities[0];
  const std::string origin = url::parse(build::kHostedUrl)->origin().ascii_serialization();
  EXPECT_EQ(capability.identifier, "hosted-notifications");
  EXPECT_EQ(capability.description, "");
  EXPECT_TRUE(capability.local);
  EXPECT_EQ(capability.remote_urls, std::vector<std::string>{origin + "/*"});
  EXPECT_EQ(capability.windows, std::vector<std::string>{"*"});
  EXPECT_TRUE(capability.webviews.empty());
  // The order counts here, as vectors are compared element by element.
  EXPECT_EQ(capability.permissions,
            (std::vector<std::string>{"notification:allow-notify",
                                      "notification:allow-is-permission-granted",
                                      "notification:allow-request-permission"}));
  EXPECT_FALSE(capability.platforms);
  EXPECT_TRUE(context.authority->checks_app_commands());
}

TEST(AppContext, HostedOriginPatternKeepsOnlySchemeHostAndPort) {
  struct Case {
    const char* hosted;
    const char* pattern;
  };
  // Port 443 is the default for https and disappears, while 8443 and 4123 are kept. Path, query
  // and fragment are cut, and a missing "/" makes no difference.
  const Case cases[] = {
      {"https://app.corvane.com/", "https://app.corvane.com/*"},
      {"https://app.corvane.com", "https://app.corvane.com/*"},
      {"https://app.corvane.com:443/", "https://app.corvane.com/*"},
      {"https://app.corvane.com:8443/", "https://app.corvane.com:8443/*"},
      {"http://127.0.0.1:4123/", "http://127.0.0.1:4123/*"},
      {"https://app.corvane.com/work/space?x=1#top", "https://app.corvane.com/*"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hosted_origin_pattern(*url::parse(c.hosted)), c.pattern) << c.hosted;
  }
}

// The frontend URL keeps its "/app/" path, while the capability and the access table hold only the
// origin pattern. A copy still tied to the built-in URL would show up here.
TEST(AppContext, AnotherHostedUrlFeedsAllThreeCopies) {
  const url::Url hosted = *url::parse("http://127.0.0.1:4123/app/");
  const sash::AppContext context = build_app_context({}, hosted);
  EXPECT_EQ(context.configuration.frontend_url.href(), "http://127.0.0.1:4123/app/");
  EXPECT_EQ(context.configuration.capabilities.at(0).remote_urls,
            std::vector<std::string>{"http://127.0.0.1:4123/*"});
  const sash::ResolvedAccessTable table = context.authority->table();
  // Index 1 is the remote grant. The local grant at index 0 has no remote URL to dereference.
  EXPECT_EQ(table.allowed.at("plugin:notification|notify").at(1).remote_url->text(),
            "http://127.0.0.1:4123/*");

  // The parser gives a bare origin its "/" path.
  const sash::AppContext bare = build_app_context({}, *url::parse("http://127.0.0.1:4123"));
  EXPECT_EQ(bare.configuration.frontend_url.href(), "http://127.0.0.1:4123/");
}

TEST(AppContext, EmptyAssetProviderServesNothing) {
  const sash::AppContext context = build_app_context({});
  for (const char* path : {"index.html", "/", "", "/index.html"}) {
    EXPECT_FALSE(context.assets.get(path)) << path;
    EXPECT_TRUE(context.assets.csp_hashes(path).empty()) << path;
  }
  int entries = 0;
  // Counts what the provider lists, since get() can only show that the four paths above are
  // missing.
  context.assets.for_each([&entries](std::string_view, sash::AssetProvider::Bytes) { ++entries; });
  EXPECT_EQ(entries, 0);
}

TEST(AppContext, TakesTheCallersAssetProvider) {
  // Static storage keeps the bytes alive for as long as the provider and the context refer to
  // them.
  static constexpr std::uint8_t kPage[] = {'<', 'p', '>'};
  const sash::AssetProvider assets({{"index.html", kPage}}, {"'sha256-g'"},
                                   {{"index.html", {"'sha256-p'"}}});
  const sash::AppContext context = build_app_context(assets);
  ASSERT_TRUE(context.assets.get("index.html"));
  // Compares pointers, not contents: the context must hand out the caller's own bytes and not a
  // copy.
  EXPECT_EQ(context.assets.get("index.html")->data(), kPage);
  // The hashes for all pages come first, then those of the page itself. A path without an asset
  // still gets the general ones, as the next check shows.
  EXPECT_EQ(context.assets.csp_hashes("index.html"),
            (std::vector<std::string_view>{"'sha256-g'", "'sha256-p'"}));
  EXPECT_EQ(context.assets.csp_hashes("other.html"), std::vector<std::string_view>{"'sha256-g'"});
}

}  // namespace
}  // namespace corvane::context
