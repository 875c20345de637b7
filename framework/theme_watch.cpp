/*
 * Connects one handler to two GTK settings, the theme name and the dark preference, and turns each
 * change into a ThemeChanged event for every window the app lists. A switch that changes both
 * settings sends each window two events.
 */
#include "framework/theme_watch.h"

#include <gtk/gtk.h>

#include "framework/loop_state.h"
#include "framework/window_state.h"

namespace sash::detail {
namespace {

void theme_changed(GObject*, GParamSpec*, gpointer data) {
  guarded([data] {
    auto& app = *static_cast<AppState*>(data);
    for (const auto& [label, window] : app.handle().windows()) {
      emit_window_event(*window.state(), WindowEvent{WindowEvent::Kind::ThemeChanged});
    }
  });
}

}  // namespace

void watch_theme(const std::shared_ptr<AppState>& app) {
  GtkSettings* settings = gtk_settings_get_default();
  // GTK has no settings object without a default screen; windows then get no theme events.
  if (settings == nullptr) {
    return;
  }
  // The app state lives as long as the process.
  g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(theme_changed), app.get());
  g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(theme_changed),
                   app.get());
}

}  // namespace sash::detail
