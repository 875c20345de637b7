#include <gtest/gtest.h>

#include "framework/plugins/window_state/restore_plan.h"

namespace sash::plugins::window_state {
namespace {

const SavedWindow kSaved{Size{1200, 800}, Point{2000, 100}, true, true, false, false};

Screen two_monitors() {
  return Screen{true, {MonitorArea{0, 0, 1920, 1080}, MonitorArea{1920, 0, 2560, 1440}}};
}

TEST(WindowStateRestorePlan, RestoresEveryKindOnAConnectedMonitor) {
  RestorePlan plan = plan_restore(kSaved, StateKinds::all(), two_monitors());

  EXPECT_EQ(plan, (RestorePlan{Size{1200, 800}, Point{2000, 100}, true, false, false, true}));
}

TEST(WindowStateRestorePlan, DropsOnlyThePositionWhenNoMonitorHoldsIt) {
  for (Point outside : {Point{5000, 100}, Point{-10, 100}, Point{100, 1500}, Point{4480, 0}}) {
    SavedWindow saved = kSaved;
    saved.position = outside;

    RestorePlan plan = plan_restore(saved, StateKinds::all(), two_monitors());

    EXPECT_EQ(plan.position, std::nullopt) << outside.x << "," << outside.y;
    EXPECT_EQ(plan.size, (Size{1200, 800}));
    EXPECT_EQ(plan.maximized, true);
    EXPECT_TRUE(plan.show);
  }
}

TEST(WindowStateRestorePlan, NeverPlacesWhereTheSystemPlacesWindows) {
  Screen wayland = two_monitors();
  wayland.can_position = false;

  RestorePlan plan = plan_restore(kSaved, StateKinds::all(), wayland);

  EXPECT_EQ(plan.position, std::nullopt);
  EXPECT_EQ(plan.size, (Size{1200, 800}));
}

TEST(WindowStateRestorePlan, AppliesOnlyTheChosenKinds) {
  StateKinds kinds = StateKinds::all().without(StateKind::Size).without(StateKind::Visible);

  RestorePlan plan = plan_restore(kSaved, kinds, two_monitors());

  EXPECT_EQ(plan.size, std::nullopt);
  EXPECT_FALSE(plan.show);
  EXPECT_EQ(plan.position, (Point{2000, 100}));
}

TEST(WindowStateRestorePlan, AWindowSavedHiddenIsNotShown) {
  SavedWindow saved = kSaved;
  saved.visible = false;
  EXPECT_FALSE(plan_restore(saved, StateKinds::all(), two_monitors()).show);
  EXPECT_FALSE(plan_restore(SavedWindow{}, StateKinds::all(), two_monitors()).show);
}

TEST(WindowStateCapture, SavesTheChosenKindsAndNoPositionWithoutPlacement) {
  LiveWindow live{Size{1000, 700}, Point{12, 34}, false, true, true, true};

  EXPECT_EQ(capture_state(live, StateKinds::all(), true),
            (SavedWindow{Size{1000, 700}, Point{12, 34}, false, true, true, true}));
  EXPECT_EQ(capture_state(live, StateKinds::all(), false).position, std::nullopt);
  EXPECT_EQ(
      capture_state(live, StateKinds{}.with(StateKind::Fullscreen), true),
      (SavedWindow{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true}));
}

}  // namespace
}  // namespace sash::plugins::window_state
