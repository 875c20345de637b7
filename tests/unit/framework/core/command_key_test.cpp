/*
 * Checks that a command key is split into an optional plugin and a command.
 */
#include "framework/command_key.h"

#include <gtest/gtest.h>

namespace sash::detail {
namespace {

TEST(CommandKey, SplitsPluginKeysAndKeepsAppCommands) {
  Result<CommandTarget> plugin = parse_command_key("plugin:notification|notify");
  ASSERT_TRUE(plugin.has_value());
  EXPECT_EQ(plugin->plugin, "notification");
  EXPECT_EQ(plugin->command, "notify");

  Result<CommandTarget> app = parse_command_key("record_diagnostic");
  ASSERT_TRUE(app.has_value());
  EXPECT_FALSE(app->plugin.has_value());
  EXPECT_EQ(app->command, "record_diagnostic");
}

// Once a key starts with "plugin:", the bar and both names around it are required; it does not
// fall back to an application command.
TEST(CommandKey, MalformedPluginKeysAreErrors) {
  for (const char* key : {"", "plugin:", "plugin:opener", "plugin:|open", "plugin:opener|"}) {
    EXPECT_FALSE(parse_command_key(key).has_value()) << key;
  }
}

}  // namespace
}  // namespace sash::detail
