#include "framework/plugins/window_state/restore_plan.h"

#include <algorithm>

namespace sash::plugins::window_state {
namespace {

bool on_some_monitor(Point point, const std::vector<MonitorArea>& monitors) {
  return std::ranges::any_of(monitors, [&](const MonitorArea& monitor) {
    return point.x >= monitor.x && point.x < monitor.x + monitor.width && point.y >= monitor.y &&
           point.y < monitor.y + monitor.height;
  });
}

}  // namespace

RestorePlan plan_restore(const SavedWindow& saved, StateKinds kinds, const Screen& screen) {
  RestorePlan plan;
  if (kinds.has(StateKind::Size)) {
    plan.size = saved.size;
  }
  if (kinds.has(StateKind::Position) && screen.can_position && saved.position &&
      on_some_monitor(*saved.position, screen.monitors)) {
    plan.position = saved.position;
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
  plan.show = kinds.has(StateKind::Visible) && saved.visible.value_or(false);
  return plan;
}

SavedWindow capture_state(const LiveWindow& live, StateKinds kinds, bool can_position) {
  SavedWindow saved;
  if (kinds.has(StateKind::Size)) {
    saved.size = live.normal_size;
  }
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
