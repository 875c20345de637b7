#pragma once

// Reading and applying window state on a GtkWindow. Main thread only.

#include <gtk/gtk.h>

#include <optional>

#include "framework/plugins/window_state/restore_plan.h"

namespace sash::plugins::window_state {

// The connected monitors, and whether this windowing system lets an
// application place its windows (Wayland does not).
Screen screen_of(GtkWindow* window);

// Its size as built (before any state applies) and its minimum size.
WindowSizes sizes_of(GtkWindow* window);
Size minimum_size(GtkWindow* window);

// The work area of the monitor the window is on most, or of the one at its
// position while it has no surface.
std::optional<Area> current_work_area(GtkWindow* window);

// Applied before the window is first shown; shows it last when the plan says so.
void apply_plan(GtkWindow* window, const RestorePlan& plan);

Size window_size(GtkWindow* window);
Point window_position(GtkWindow* window);
bool is_maximized(GtkWindow* window);
bool is_fullscreen(GtkWindow* window);

}  // namespace sash::plugins::window_state
