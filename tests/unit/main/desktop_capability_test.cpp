/*
 * Checks the capability built from the hosted URL in two ways: field by field, and by adding it to
 * the authority of a built application context and asking whether sample calls pass. A call needs
 * both a matching window label and a matching page origin, so the refused samples each break just
 * one of the two.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/app_context.h"
#include "src/main/desktop_config.h"
#include "src/main/setup.h"

namespace corvane {
namespace {

TEST(DesktopCapability, HasTheFixedPatternsWindowsAndPermissions) {
  const auto capability = desktop_capability(*url::parse("https://app.corvane.com:443/x?y#z"));
  EXPECT_EQ(capability.identifier, "desktop-diagnostics");
  EXPECT_EQ(capability.description, "");
  EXPECT_TRUE(capability.local);
  EXPECT_EQ(capability.remote_urls,
            (std::vector<std::string>{"https://app.corvane.com/*", "corvane-start://localhost/*"}));
  EXPECT_EQ(capability.windows, (std::vector<std::string>{"main", "window-*"}));
  EXPECT_TRUE(capability.webviews.empty());
  EXPECT_EQ(capability.permissions,
            (std::vector<std::string>{"core:webview:allow-internal-toggle-devtools",
                                      "allow-record-diagnostic"}));
  // The platform list is left unset, unlike webviews, which is a list with no entries.
  EXPECT_FALSE(capability.platforms);
}

// The grant against the real application context: local pages of the main
// and numbered windows may call record_diagnostic, popups and other origins
// may not.
TEST(DesktopCapability, GrantsRecordDiagnosticOnlyToTheShellsOwnPagesInMainWindows) {
  sash::AppContext context = context::build_app_context(sash::AssetProvider{});
  // Adding can fail, and without the capability the checks below would say nothing about its
  // patterns.
  ASSERT_TRUE(context.authority->add_capability(desktop_capability(hosted_url())));
  const std::vector<std::string> custom_schemes = {"corvane-start"};
  // Asks the authority about one call, with the window label doubling as the webview label. The
  // origin is classified from the parsed URL, the frontend URL and the custom scheme, just as the
  // check needs it.
  const auto allowed = [&](std::string_view caller, std::string_view window) {
    const url::Url url = *url::parse(caller);
    return context.authority
        ->check(sash::CommandCall{
            .command = "record_diagnostic",
            .window = window,
            .webview = window,
            .caller_url = url.href(),
            .origin =
                sash::classify_caller(url, context.configuration.frontend_url, custom_schemes),
        })
        .has_value();
  };
  const std::string hosted = std::string(hosted_url().href());
  EXPECT_TRUE(allowed(hosted, "main"));
  EXPECT_TRUE(allowed("corvane-start://localhost", "main"));
  // Matches through window-*, while main is listed by its full name.
  EXPECT_TRUE(allowed(hosted, "window-12"));
  // Same page as the first call, so the refusal comes from the label alone; the next call keeps
  // the label and changes the origin.
  EXPECT_FALSE(allowed(hosted, "external-popup-main-1"));
  EXPECT_FALSE(allowed("https://elsewhere.example", "main"));
}

}  // namespace
}  // namespace corvane
