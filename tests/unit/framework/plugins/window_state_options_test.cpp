/*
 * Checks how the options turn a window label into a storage key, and whether that window is
 * restored when it is built.
 */
#include "framework/plugins/window_state/window_state_options.h"

#include <gtest/gtest.h>

namespace sash::plugins::window_state {
namespace {

TEST(WindowStateOptions, TracksEveryWindowByDefaultUnderItsOwnLabel) {
  WindowStateOptions options;
  EXPECT_EQ(storage_key(options, "main"), "main");
  EXPECT_TRUE(restores_when_built(options, "main"));
  EXPECT_EQ(options.file_name, ".window-state.json");
  EXPECT_EQ(options.kinds, StateKinds::all());
}

TEST(WindowStateOptions, FilterDenylistSkipListAndMappingCombine) {
  WindowStateOptions options;
  options.filter = [](std::string_view label) { return !label.starts_with("popup-"); };
  options.denylist = {"settings"};
  options.skip_initial_restore = {"window-1"};
  options.label_map = {{"window-2", "secondary"}};

  // No key means the window is not tracked, and an untracked window is not restored either.
  EXPECT_EQ(storage_key(options, "popup-main-1"), std::nullopt);
  EXPECT_FALSE(restores_when_built(options, "popup-main-1"));
  EXPECT_EQ(storage_key(options, "settings"), std::nullopt);
  // The skip list only holds back the restore; the window still has its key.
  EXPECT_EQ(storage_key(options, "window-1"), "window-1");
  EXPECT_FALSE(restores_when_built(options, "window-1"));
  EXPECT_EQ(storage_key(options, "window-2"), "secondary");
  // Takes the window's own label, not the mapped key "secondary".
  EXPECT_TRUE(restores_when_built(options, "window-2"));
}

}  // namespace
}  // namespace sash::plugins::window_state
