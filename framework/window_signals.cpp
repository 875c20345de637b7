/*
 * Turns one window's GTK signals into WindowEvents. The handlers find the window through the
 * signal's data pointer and, inside guarded, pass the event to emit_window_event, which hands it
 * to the window's handlers, the plugins and the app in turn. Destruction also removes the window
 * from the app's windows and requests an exit after the last.
 */
#include "framework/window_signals.h"

#include "framework/loop_state.h"

namespace sash::detail {
namespace {

// The cast checks nothing: data must be the WindowState address given to g_signal_connect.
WindowState& state_of(gpointer data) {
  return *static_cast<WindowState*>(data);
}

// CloseRequested only announces the close: the handlers' results are not read, so a return value
// cannot stop it.
gboolean window_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  guarded([data] {
    emit_window_event(state_of(data), WindowEvent{WindowEvent::Kind::CloseRequested});
  });
  return FALSE;  // then GTK destroys the window
}

void window_destroy(GtkWidget*, gpointer data) {
  guarded([data] {
    WindowState& window = state_of(data);
    if (window.destroyed) {
      return;
    }
    // Set before the handlers run, so a repeated destroy signal returns above instead of emitting
    // Destroyed twice.
    window.destroyed = true;
    // The last handle may be dropped on a worker: no toolkit object may be
    // released with it.
    window.accelerators.reset();
    if (window.initial_load_source != 0) {
      g_source_remove(window.initial_load_source);
      window.initial_load_source = 0;
    }
    // Erasing the entry may drop a reference to this state; keep holds it until the lambda ends,
    // as window is still used below.
    std::shared_ptr<WindowState> keep = window.self.lock();
    bool last = false;
    {
      // Held only for the erase and the check, so handlers run unlocked and can take this mutex
      // themselves.
      std::lock_guard lock(window.app->windows_mutex);
      window.app->windows.erase(window.label);
      last = window.app->windows.empty();
    }
    emit_window_event(window, WindowEvent{WindowEvent::Kind::Destroyed});
    if (last) {
      request_exit(*window.app);
    }
  });
}

// GTK reports moves and resizes through this one signal, so the stored geometry tells them apart:
// with 800x600 at 0,0 stored, an event of 800x600 at 10,20 emits only Moved.
gboolean window_configure_event(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  guarded([data, event] {
    WindowState& window = state_of(data);
    if (event->width != window.width || event->height != window.height) {
      window.width = event->width;
      window.height = event->height;
      WindowEvent resized{WindowEvent::Kind::Resized};
      resized.width = event->width;
      resized.height = event->height;
      emit_window_event(window, resized);
    }
    if (event->x != window.x || event->y != window.y) {
      window.x = event->x;
      window.y = event->y;
      WindowEvent moved{WindowEvent::Kind::Moved};
      moved.x = event->x;
      moved.y = event->y;
      emit_window_event(window, moved);
    }
  });
  return FALSE;
}

void emit_focus(gpointer data, bool focused) {
  guarded([data, focused] {
    WindowEvent event{WindowEvent::Kind::Focused};
    event.focused = focused;
    emit_window_event(state_of(data), event);
  });
}

gboolean window_focus_in_event(GtkWidget*, GdkEventFocus*, gpointer data) {
  emit_focus(data, true);
  return FALSE;
}

gboolean window_focus_out_event(GtkWidget*, GdkEventFocus*, gpointer data) {
  emit_focus(data, false);
  return FALSE;
}

void window_scale_factor_changed(GObject* object, GParamSpec*, gpointer data) {
  guarded([object, data] {
    WindowEvent event{WindowEvent::Kind::ScaleFactorChanged};
    event.scale_factor = gtk_widget_get_scale_factor(GTK_WIDGET(object));
    emit_window_event(state_of(data), event);
  });
}

}  // namespace

// The signals get the bare address of window, which takes no reference: it must stay valid while
// they can fire.
void connect_window_signals(WindowState& window, const WindowConfig& config) {
  GtkWidget* widget = GTK_WIDGET(window.window);
  g_signal_connect(widget, "delete-event", G_CALLBACK(window_delete_event), &window);
  g_signal_connect(widget, "destroy", G_CALLBACK(window_destroy), &window);
  g_signal_connect(widget, "configure-event", G_CALLBACK(window_configure_event), &window);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(window_focus_in_event), &window);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(window_focus_out_event), &window);
  g_signal_connect(widget, "notify::scale-factor", G_CALLBACK(window_scale_factor_changed),
                   &window);
  connect_webview_signals(window, config);
}

void emit_window_event(WindowState& window, const WindowEvent& event) {
  // Copies: a handler may register another handler or destroy the window.
  const std::vector<WindowEventHandler> handlers = window.event_handlers;
  for (const WindowEventHandler& handler : handlers) {
    handler(event);
  }
  Window handle = window.handle();
  for (const std::shared_ptr<Plugin>& plugin : window.app->config.plugins) {
    plugin->on_window_event(handle, event);
  }
  RunEvent run_event{RunEvent::Kind::WindowEvent, window.label, event};
  emit_run_event(*window.app, run_event);
}

}  // namespace sash::detail
