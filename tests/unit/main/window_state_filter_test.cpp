#include "src/main/window_state_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(ShouldTrackWindowState, LeavesOutOnlyPopupLabels) {
  struct Case {
    const char* label;
    bool tracked;
  };
  const Case cases[] = {
      {"main", true},
      {"window-12", true},
      {"", true},
      {"external-popup", true},
      {"External-popup-main-1", true},
      {"xexternal-popup-main-1", true},
      {"external-popup-", false},
      {"external-popup-main-1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(should_track_window_state(c.label), c.tracked) << c.label;
  }
}

}  // namespace
}  // namespace corvane
