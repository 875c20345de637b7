/*
 * Pure decisions on plain structs, with no GTK calls. plan_restore picks the monitor a window will
 * land on, fits the saved size to it and copies the other enabled kinds; capture_state goes the
 * other way and uses the same fit, so both directions bound sizes alike.
 */
#include "framework/plugins/window_state/restore_plan.h"

#include <algorithm>

namespace sash::plugins::window_state {
namespace {

// The part of a window that must lie on a monitor for the user to reach it.
constexpr long long kTitleAreaHeight = 48;

// The strip must lie wholly within the monitor vertically but only a third of it horizontally. For
// a 900 wide window on a monitor spanning 0 to 1920, x = -600 leaves 300 pixels visible and 300 *
// 3 reaches 900, so it passes; x = -601 leaves 299 and fails. With no overlap the difference is
// zero or negative. The sums use long long so that they cannot overflow int.
bool title_area_on(Point position, Size size, const Area& monitor) {
  const long long top = position.y;
  const long long bottom = top + std::min<long long>(kTitleAreaHeight, size.height);
  if (top < monitor.y || bottom > static_cast<long long>(monitor.y) + monitor.height) {
    return false;
  }
  const long long left = std::max(position.x, monitor.x);
  const long long right = std::min<long long>(static_cast<long long>(position.x) + size.width,
                                              static_cast<long long>(monitor.x) + monitor.width);
  return (right - left) * 3 >= size.width;
}

// The minimum is applied last and so wins: a wanted width of 3000 on a 1920 work area becomes
// 1920, but 2000 if the minimum is 2000.
Size fit(Size wanted, const Area& work_area, Size minimum) {
  return Size{std::max(std::min(wanted.width, work_area.width), minimum.width),
              std::max(std::min(wanted.height, work_area.height), minimum.height)};
}

}  // namespace

RestorePlan plan_restore(const SavedWindow& saved, StateKinds kinds, const Screen& screen,
                         const WindowSizes& sizes) {
  RestorePlan plan;
  std::optional<Size> wanted;
  if (kinds.has(StateKind::Size)) {
    wanted = saved.size;
  }
  auto size_on = [&](const Monitor& monitor) {
    return wanted ? fit(*wanted, monitor.work_area, sizes.minimum) : sizes.built;
  };
  const Monitor* landing = nullptr;
  if (kinds.has(StateKind::Position) && screen.can_position && saved.position) {
    for (const Monitor& monitor : screen.monitors) {
      // The size is fitted to each candidate in turn, since the visible third depends on the width
      // the window would have there. The first match in list order wins.
      if (title_area_on(*saved.position, size_on(monitor), monitor.geometry)) {
        landing = &monitor;
        plan.position = saved.position;
        break;
      }
    }
  }
  // No saved position was usable, so the primary monitor bounds the size and plan.position stays
  // empty. The index check also covers an empty monitor list, where landing remains null.
  if (landing == nullptr && screen.primary < screen.monitors.size()) {
    landing = &screen.monitors[screen.primary];
  }
  if (wanted) {
    // With no monitor known, the built size is the only bound there is.
    plan.size = landing != nullptr ? size_on(*landing)
                                   : fit(*wanted, Area{0, 0, sizes.built.width, sizes.built.height},
                                         sizes.minimum);
  }
  if (kinds.has(StateKind::Maximized)) {
    plan.maximized = saved.maximized;
  }
  if (kinds.has(StateKind::Decorations)) {
    plan.decorated = saved.decorated;
  }
  if (kinds.has(StateKind::Fullscreen)) {
    plan.fullscreen = saved.fullscreen;
  }
  // A missing visible value counts as hidden, so the plan asks for showing only on a saved true.
  plan.show = kinds.has(StateKind::Visible) && saved.visible.value_or(false);
  return plan;
}

SavedWindow capture_state(const LiveWindow& live, StateKinds kinds, bool can_position) {
  SavedWindow saved;
  if (kinds.has(StateKind::Size)) {
    saved.size =
        live.work_area ? fit(live.normal_size, *live.work_area, live.minimum) : live.normal_size;
  }
  // Where windows cannot be placed the field is left missing, rather than storing coordinates that
  // mean nothing.
  if (kinds.has(StateKind::Position) && can_position) {
    saved.position = live.normal_position;
  }
  if (kinds.has(StateKind::Maximized)) {
    saved.maximized = live.maximized;
  }
  if (kinds.has(StateKind::Visible)) {
    saved.visible = live.visible;
  }
  if (kinds.has(StateKind::Decorations)) {
    saved.decorated = live.decorated;
  }
  if (kinds.has(StateKind::Fullscreen)) {
    saved.fullscreen = live.fullscreen;
  }
  return saved;
}

}  // namespace sash::plugins::window_state
