/*
 * Translates between GTK and the plain structs that restore decisions are made on. The reading
 * functions fill screens, sizes and positions from a window and its display, and apply_plan
 * carries a finished plan back to the window as GTK calls.
 */
#include "framework/plugins/window_state/gtk_geometry.h"

#include <string_view>

namespace sash::plugins::window_state {
namespace {

// Compares the display's runtime type name, which needs no header of the Wayland backend and so
// compiles where GDK was built without it.
bool is_wayland(GdkDisplay* display) {
  return std::string_view(G_OBJECT_TYPE_NAME(display)) == "GdkWaylandDisplay";
}

Area area_of(const GdkRectangle& rectangle) {
  return Area{rectangle.x, rectangle.y, rectangle.width, rectangle.height};
}

Area work_area_of(GdkMonitor* monitor) {
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return area_of(area);
}

}  // namespace

Screen screen_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  Screen screen;
  screen.can_position = !is_wayland(display);
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    // The index is taken before the push, so it names the entry added next. When the display
    // reports no primary monitor, no entry matches and the index stays 0, the first monitor.
    if (monitor == primary) {
      screen.primary = screen.monitors.size();
    }
    screen.monitors.push_back({area_of(geometry), work_area_of(monitor)});
  }
  return screen;
}

WindowSizes sizes_of(GtkWindow* window) {
  WindowSizes sizes;
  sizes.built = window_size(window);
  sizes.minimum = minimum_size(window);
  return sizes;
}

Size minimum_size(GtkWindow* window) {
  GtkRequisition minimum;
  gtk_widget_get_preferred_size(GTK_WIDGET(window), &minimum, nullptr);
  return Size{minimum.width, minimum.height};
}

std::optional<Area> current_work_area(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor = nullptr;
  if (surface != nullptr) {
    monitor = gdk_display_get_monitor_at_window(display, surface);
  } else {
    // Before the window is realized there is no GdkWindow to look up, so the position GTK holds
    // for it picks the monitor.
    const Point position = window_position(window);
    monitor = gdk_display_get_monitor_at_point(display, position.x, position.y);
  }
  if (monitor == nullptr) {
    return std::nullopt;
  }
  return work_area_of(monitor);
}

// Only fields present in the plan are touched. Size and position go in before maximizing and
// fullscreen, so they describe the normal window rather than the enlarged one, and showing comes
// last so that the window first appears with the rest already requested.
void apply_plan(GtkWindow* window, const RestorePlan& plan) {
  if (plan.decorated) {
    gtk_window_set_decorated(window, *plan.decorated);
  }
  if (plan.size) {
    gtk_window_resize(window, plan.size->width, plan.size->height);
  }
  if (plan.position) {
    gtk_window_move(window, plan.position->x, plan.position->y);
  }
  // A saved false is treated like a missing value: the plan can maximize a window but does not
  // unmaximize one, and the same goes for fullscreen below.
  if (plan.maximized.value_or(false)) {
    gtk_window_maximize(window);
  }
  if (plan.fullscreen.value_or(false)) {
    gtk_window_fullscreen(window);
  }
  if (plan.show) {
    gtk_widget_show(GTK_WIDGET(window));
  }
}

Size window_size(GtkWindow* window) {
  Size size;
  gtk_window_get_size(window, &size.width, &size.height);
  return size;
}

Point window_position(GtkWindow* window) {
  Point position;
  gtk_window_get_position(window, &position.x, &position.y);
  return position;
}

bool is_maximized(GtkWindow* window) {
  return gtk_window_is_maximized(window) != FALSE;
}

bool is_fullscreen(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  // An unrealized window has no GdkWindow to carry state and counts as not fullscreen.
  return surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

}  // namespace sash::plugins::window_state
