/*
 * Checks both directions between a window and its saved entry, with plain values in place of real
 * windows and monitors. plan_restore combines an entry, the chosen kinds, the screen and the
 * window's sizes into what to apply; capture_state turns a live window into an entry. Both fit the
 * size to a work area but keep it at or above the minimum. A position survives only if enough of
 * the title area lies on a monitor, judged at the size the window will really have.
 */
#include <gtest/gtest.h>

#include "framework/plugins/window_state/restore_plan.h"
#include "framework/plugins/window_state/state_file.h"

namespace sash::plugins::window_state {
namespace {

// x 2000 lies on the second monitor of two_monitors, which starts at 1920.
const SavedWindow kSaved{Size{1200, 800}, Point{2000, 100}, true, true, false, false};
// The size the window was built with, then its minimum.
const WindowSizes kSizes{Size{640, 480}, Size{400, 300}};

Monitor without_panels(Area area) {
  return Monitor{area, area};
}

Screen two_monitors() {
  return Screen{true, {without_panels({0, 0, 1920, 1080}), without_panels({1920, 0, 2560, 1440})}};
}

TEST(WindowStateRestorePlan, RestoresEveryKindOnAConnectedMonitor) {
  RestorePlan plan = plan_restore(kSaved, StateKinds::all(), two_monitors(), kSizes);

  EXPECT_EQ(plan, (RestorePlan{Size{1200, 800}, Point{2000, 100}, true, false, false, true}));
}

TEST(WindowStateRestorePlan, DropsOnlyThePositionWhenNoMonitorHoldsIt) {
  // The monitors end at x 4480, so 5000 and 4480 are past the right edge. From -900 a 1200-pixel
  // window shows only 300 pixels, less than a third. At x 100 only the first monitor counts, and
  // it ends at y 1080, above 1500.
  for (Point outside : {Point{5000, 100}, Point{-900, 100}, Point{100, 1500}, Point{4480, 0}}) {
    SavedWindow saved = kSaved;
    saved.position = outside;

    RestorePlan plan = plan_restore(saved, StateKinds::all(), two_monitors(), kSizes);

    EXPECT_EQ(plan.position, std::nullopt) << outside.x << "," << outside.y;
    EXPECT_EQ(plan.size, (Size{1200, 800}));
    EXPECT_EQ(plan.maximized, true);
    EXPECT_TRUE(plan.show);
  }
}

TEST(WindowStateRestorePlan, NeverPlacesWhereTheSystemPlacesWindows) {
  Screen wayland = two_monitors();
  // The saved position itself is on a monitor, so this flag alone makes the plan drop it.
  wayland.can_position = false;

  RestorePlan plan = plan_restore(kSaved, StateKinds::all(), wayland, kSizes);

  EXPECT_EQ(plan.position, std::nullopt);
  EXPECT_EQ(plan.size, (Size{1200, 800}));
}

TEST(WindowStateRestorePlan, AppliesOnlyTheChosenKinds) {
  StateKinds kinds = StateKinds::all().without(StateKind::Size).without(StateKind::Visible);

  RestorePlan plan = plan_restore(kSaved, kinds, two_monitors(), kSizes);

  EXPECT_EQ(plan.size, std::nullopt);
  EXPECT_FALSE(plan.show);
  EXPECT_EQ(plan.position, (Point{2000, 100}));
}

TEST(WindowStateRestorePlan, AWindowSavedHiddenIsNotShown) {
  SavedWindow saved = kSaved;
  saved.visible = false;
  EXPECT_FALSE(plan_restore(saved, StateKinds::all(), two_monitors(), kSizes).show);
  // An entry that holds no visibility at all does not show the window either.
  EXPECT_FALSE(plan_restore(SavedWindow{}, StateKinds::all(), two_monitors(), kSizes).show);
}

// A 1920x1080 primary monitor with a 32-pixel top panel, and a 1280x1024 one
// to its right.
Screen desk() {
  // The panel leaves a work area 1048 high, and sizes are fitted to that, not to the full 1080.
  return Screen{
      true,
      {Monitor{{0, 0, 1920, 1080}, {0, 32, 1920, 1048}}, without_panels({1920, 0, 1280, 1024})},
      0};
}

struct SavedFileCase {
  const char* name;
  const char* file;
  // Empty when the file is rejected and the window keeps its defaults.
  std::optional<RestorePlan> plan;
  Size minimum{400, 300};
  Screen screen = desk();
};

RestorePlan placed(Size size, std::optional<Point> position) {
  // The files below hold no flags, so the plan leaves those unset and does not ask to show the
  // window.
  return RestorePlan{size, position, std::nullopt, std::nullopt, std::nullopt, false};
}

// State files as a damaged disk, an edited file or a changed desk leaves them,
// from the text to what is applied.
TEST(WindowStateRestorePlan, SavedFilesAgainstAFixedDesk) {
  // At least a third of the width must be on screen: of 1200 pixels, x -800 leaves 400 and passes,
  // -801 leaves 399 and fails. The title area must fit vertically: y 1032 passes and 1033 fails on
  // a monitor ending at 1080, so it counts as 48 high. The whole monitor is the measure, not the
  // work area, since y 0 passes beside the 32-pixel panel. x 3200 is the first column past the
  // second monitor.
  const SavedFileCase cases[] = {
      {"huge size, no position", R"({"main": {"width": 65536, "height": 65536}})",
       placed({1920, 1048}, std::nullopt)},
      {"huge size at the origin", R"({"main": {"width": 65536, "height": 65536, "x": 0, "y": 0}})",
       placed({1920, 1048}, Point{0, 0})},
      {"huge size on the second monitor",
       R"({"main": {"width": 65536, "height": 65536, "x": 2000, "y": 10}})",
       placed({1280, 1024}, Point{2000, 10})},
      {"huge size, minimum larger than the work area",
       R"({"main": {"width": 65536, "height": 65536}})", placed({2000, 1100}, std::nullopt),
       Size{2000, 1100}},
      {"tiny size", R"({"main": {"width": 1, "height": 1, "x": 10, "y": 40}})",
       placed({400, 300}, Point{10, 40})},
      {"negative size", R"({"main": {"width": -5, "height": 600}})", std::nullopt},
      {"negative position, most of the title area on screen",
       R"({"main": {"width": 1200, "height": 800, "x": -300, "y": 200}})",
       placed({1200, 800}, Point{-300, 200})},
      {"negative position, a third of the title area on screen",
       R"({"main": {"width": 1200, "height": 800, "x": -800, "y": 200}})",
       placed({1200, 800}, Point{-800, 200})},
      {"negative position, less than a third on screen",
       R"({"main": {"width": 1200, "height": 800, "x": -801, "y": 200}})",
       placed({1200, 800}, std::nullopt)},
      {"title area above the top edge",
       R"({"main": {"width": 1200, "height": 800, "x": 100, "y": -1}})",
       placed({1200, 800}, std::nullopt)},
      {"title area just above the bottom edge",
       R"({"main": {"width": 1200, "height": 800, "x": 0, "y": 1032}})",
       placed({1200, 800}, Point{0, 1032})},
      {"title area across the bottom edge",
       R"({"main": {"width": 1200, "height": 800, "x": 0, "y": 1033}})",
       placed({1200, 800}, std::nullopt)},
      {"one pixel on screen", R"({"main": {"width": 1200, "height": 800, "x": 3199, "y": 1023}})",
       placed({1200, 800}, std::nullopt)},
      {"off-screen", R"({"main": {"width": 1200, "height": 800, "x": 9000, "y": 9000}})",
       placed({1200, 800}, std::nullopt)},
      {"straddling both monitors, most on the second",
       R"({"main": {"width": 900, "height": 700, "x": 1800, "y": 100}})",
       placed({900, 700}, Point{1800, 100})},
      {"on a third monitor that is gone",
       R"({"main": {"width": 2560, "height": 1440, "x": 3200, "y": 0}})",
       placed({1920, 1048}, std::nullopt)},
      {"huge size, no monitor known",
       R"({"main": {"width": 65536, "height": 65536, "x": 0, "y": 0}})",
       placed({640, 480}, std::nullopt), Size{400, 300}, Screen{true, {}, 0}},
      {"small size, no monitor known", R"({"main": {"width": 500, "height": 350}})",
       placed({500, 350}, std::nullopt), Size{400, 300}, Screen{true, {}, 0}},
  };
  for (const SavedFileCase& row : cases) {
    SCOPED_TRACE(row.name);
    auto windows = parse_state(row.file);
    // A rejected file, such as the one with width -5, leaves no entry to plan from.
    if (!row.plan) {
      EXPECT_FALSE(windows.has_value());
      continue;
    }
    ASSERT_TRUE(windows.has_value()) << windows.error();
    // The work area caps the size first, then the minimum raises it: 65536x65536 becomes
    // 1920x1048, and with a minimum of 2000x1100 it ends as 2000x1100. With no monitor known there
    // is nothing to fit to, so the huge size gives way to the built 640x480, while 500x350 is
    // kept.
    const WindowSizes sizes{Size{640, 480}, row.minimum};

    EXPECT_EQ(plan_restore(windows->at("main"), StateKinds::all(), row.screen, sizes), *row.plan);
  }
}

TEST(WindowStateRestorePlan, TheTitleAreaIsJudgedAtTheSizeTheWindowWillHave) {
  // Saved far larger than any monitor: only once fitted to the second monitor
  // does a third of its width lie on it.
  SavedWindow saved{Size{6000, 900}, Point{2600, 0}, {}, {}, {}, {}};
  // Fitted to 1280 wide, the window shows 3200 - 2600 = 600 pixels, more than a third; at the
  // saved 6000 the same 600 would be too few.
  EXPECT_EQ(plan_restore(saved, StateKinds::all(), desk(), kSizes).position, (Point{2600, 0}));

  // Without the size kind the window keeps its built size, and that decides.
  StateKinds no_size = StateKinds::all().without(StateKind::Size);
  // The built width is 640, a third of which is just over 213. x -400 leaves 240 pixels and
  // passes; -500 leaves 140 and fails, although the saved width of 6000 would have passed there.
  saved.position = Point{-400, 0};
  EXPECT_EQ(plan_restore(saved, no_size, desk(), kSizes).position, (Point{-400, 0}));
  saved.position = Point{-500, 0};
  EXPECT_EQ(plan_restore(saved, no_size, desk(), kSizes).position, std::nullopt);
}

TEST(WindowStateCapture, SavesTheChosenKindsAndNoPositionWithoutPlacement) {
  LiveWindow live{Size{1000, 700}, Point{12, 34}, false, true, true, true, Size{}, std::nullopt};

  // Without a work area the size is saved as it is.
  EXPECT_EQ(capture_state(live, StateKinds::all(), true),
            (SavedWindow{Size{1000, 700}, Point{12, 34}, false, true, true, true}));
  EXPECT_EQ(capture_state(live, StateKinds::all(), false).position, std::nullopt);
  // Kinds that were not chosen stay empty rather than false, so the entry does not claim a value
  // for them.
  EXPECT_EQ(
      capture_state(live, StateKinds{}.with(StateKind::Fullscreen), true),
      (SavedWindow{std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true}));
}

TEST(WindowStateCapture, SavesOnlySizesFittedToTheWorkArea) {
  LiveWindow live{Size{32767, 32767}, Point{0, 0}, false, true, true, false, Size{}, std::nullopt};
  live.minimum = Size{400, 300};
  live.work_area = Area{0, 32, 1920, 1048};
  // Both sides are cut to the work area, whose height is already without the panel.
  EXPECT_EQ(capture_state(live, StateKinds::all(), true).size, (Size{1920, 1048}));

  // The minimum wins over the work area in width, 2000 against 1920; in height 200 is below 1048
  // and changes nothing.
  live.minimum = Size{2000, 200};
  EXPECT_EQ(capture_state(live, StateKinds::all(), true).size, (Size{2000, 1048}));
}

}  // namespace
}  // namespace sash::plugins::window_state
