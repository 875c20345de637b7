#include "framework/plugins/window_state/gtk_geometry.h"

#include <string_view>

namespace sash::plugins::window_state {
namespace {

bool is_wayland(GdkDisplay* display) {
  return std::string_view(G_OBJECT_TYPE_NAME(display)) == "GdkWaylandDisplay";
}

}  // namespace

Screen screen_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  Screen screen;
  screen.can_position = !is_wayland(display);
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    screen.monitors.push_back({area.x, area.y, area.width, area.height});
  }
  return screen;
}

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
  return surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

}  // namespace sash::plugins::window_state
