/*
 * Ties GTK windows to an in-memory map of saved states. Tracking a window applies its saved entry
 * and then connects signal handlers; move, resize and state events restart a timer, and when it
 * fires the window is recorded into windows_ and a copy of the whole map goes to the writer. A
 * close request records at once, while destruction only drops the tracking and submits what is
 * already in the map if a timer was still running. Entries stay in windows_ after their window is
 * gone, so a later window with the same key can be restored from them.
 */
#include "framework/plugins/window_state/window_state_keeper.h"

#include "framework/loop_state.h"
#include "framework/plugins/window_state/gtk_geometry.h"
#include "platform/log/log.h"

namespace sash::plugins::window_state {
namespace {

// Long enough that a drag or a resize by the user ends before the save.
constexpr guint kSaveDelayMs = 500;

}  // namespace

// One tracked window with its signal handlers and save timer. GLib holds raw pointers to this
// object, so it must not be copied or moved, and its destructor has to withdraw each of them.
struct WindowStateKeeper::Tracked {
  Tracked(WindowStateKeeper* keeper, std::string label, std::string key, GtkWindow* window,
          bool can_position)
      : keeper(keeper),
        label(std::move(label)),
        key(std::move(key)),
        window(window),
        normal_size(window_size(window)),
        normal_position(window_position(window)),
        can_position(can_position) {
    configure_handler =
        g_signal_connect(window, "configure-event", G_CALLBACK(window_configured), this);
    state_handler =
        g_signal_connect(window, "window-state-event", G_CALLBACK(window_state_changed), this);
    delete_handler = g_signal_connect(window, "delete-event", G_CALLBACK(window_delete), this);
    destroy_handler = g_signal_connect(window, "destroy", G_CALLBACK(window_destroyed), this);
  }
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;

  WindowStateKeeper* keeper;
  std::string label;
  std::string key;
  GtkWindow* window;
  // The last size and position while neither maximized nor fullscreen.
  Size normal_size;
  Point normal_position;
  bool can_position;
  guint save_timeout = 0;
  gulong configure_handler = 0;
  gulong state_handler = 0;
  gulong delete_handler = 0;
  gulong destroy_handler = 0;

  // The window is not owned and must still be alive here for the disconnects. The destroy handler
  // removes the entry while GTK is still emitting the signal, which keeps that true.
  ~Tracked() {
    if (save_timeout != 0) {
      g_source_remove(save_timeout);
    }
    for (gulong handler : {configure_handler, state_handler, delete_handler, destroy_handler}) {
      g_signal_handler_disconnect(window, handler);
    }
  }

  // Restarts the delay on each event: with events at 0, 200 and 400 ms, the save comes about 900
  // ms after the first one.
  void schedule_save() {
    if (save_timeout != 0) {
      g_source_remove(save_timeout);
    }
    save_timeout = g_timeout_add(kSaveDelayMs, save_timeout_elapsed, this);
  }

  // The GTK callbacks below keep a panic from unwinding into C.
  static gboolean save_timeout_elapsed(gpointer data) {
    auto* tracked = static_cast<Tracked*>(data);
    // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first; otherwise a later
    // schedule_save or the destructor would try to remove a source that no longer exists.
    tracked->save_timeout = 0;
    detail::guarded([tracked] { tracked->keeper->save_window(tracked->label); });
    return G_SOURCE_REMOVE;
  }

  static gboolean window_configured(GtkWidget*, GdkEvent*, gpointer data) {
    detail::guarded([data] { static_cast<Tracked*>(data)->schedule_save(); });
    return FALSE;
  }

  static gboolean window_state_changed(GtkWidget*, GdkEvent*, gpointer data) {
    detail::guarded([data] { static_cast<Tracked*>(data)->schedule_save(); });
    return FALSE;
  }

  // The last chance to read the window before a close destroys it. Returning FALSE lets the close
  // go on to other handlers and GTK's default.
  static gboolean window_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* tracked = static_cast<Tracked*>(data);
    detail::guarded([tracked] { tracked->keeper->save_window(tracked->label); });
    return FALSE;
  }

  // By now GTK has hidden and unrealized the window, so its state can no
  // longer be read; what was recorded last is saved.
  static void window_destroyed(GtkWidget*, gpointer data) {
    auto* tracked = static_cast<Tracked*>(data);
    detail::guarded([tracked] {
      WindowStateKeeper* keeper = tracked->keeper;
      // untrack deletes `tracked`, so the keeper pointer and this flag are read beforehand.
      const bool change_pending = tracked->save_timeout != 0;
      keeper->untrack(*tracked);
      if (change_pending) {
        keeper->writer_->submit(keeper->windows_);
      }
    });
  }
};

WindowStateKeeper::WindowStateKeeper(WindowStateOptions options, StateStore store,
                                     StateWriter::Spawn spawn)
    : options_(std::move(options)) {
  // Loading comes before the store is moved into the writer.
  auto loaded = store.load();
  if (loaded) {
    windows_ = std::move(*loaded);
  } else {
    platform::log::warn("sash", "ignoring the saved window state: " + loaded.error());
  }
  writer_ = std::make_shared<StateWriter>(std::move(store), std::move(spawn));
}

WindowStateKeeper::~WindowStateKeeper() = default;

void WindowStateKeeper::track(std::string_view label, GtkWindow* window) {
  auto key = storage_key(options_, label);
  // Tracking is by label: a second window under a label still in use is ignored, and the first
  // keeps its handlers.
  if (!key || tracked_.contains(label)) {
    return;
  }
  const Screen screen = screen_of(window);
  if (restores_when_built(options_, label)) {
    if (auto saved = windows_.find(*key); saved != windows_.end()) {
      apply_plan(window, plan_restore(saved->second, options_.kinds, screen, sizes_of(window)));
    }
  }
  // Created after the restore, so the initial normal size and position are read from the window
  // once the plan has been applied.
  tracked_.emplace(std::string(label), std::make_unique<Tracked>(this, std::string(label), *key,
                                                                 window, screen.can_position));
}

void WindowStateKeeper::record(Tracked& tracked) {
  GtkWindow* window = tracked.window;
  LiveWindow live;
  live.maximized = is_maximized(window);
  live.fullscreen = is_fullscreen(window);
  // A window last recorded at 800x600 and then maximized keeps 800x600 as its normal size, because
  // the size it has while maximized or fullscreen is not taken over.
  if (!live.maximized && !live.fullscreen) {
    tracked.normal_size = window_size(window);
    tracked.normal_position = window_position(window);
  }
  live.normal_size = tracked.normal_size;
  live.normal_position = tracked.normal_position;
  live.visible = gtk_widget_get_visible(GTK_WIDGET(window)) != FALSE;
  live.decorated = gtk_window_get_decorated(window) != FALSE;
  live.minimum = minimum_size(window);
  live.work_area = current_work_area(window);
  // Replaces the entry for this key. Labels mapped to one key share it, and the one recorded last
  // wins.
  windows_[tracked.key] = capture_state(live, options_.kinds, tracked.can_position);
}

void WindowStateKeeper::save_window(std::string_view label) {
  auto tracked = tracked_.find(label);
  if (tracked == tracked_.end()) {
    return;
  }
  record(*tracked->second);
  // Passes a copy of the map, so the worker never reads windows_ while the main thread changes it.
  writer_->submit(windows_);
}

void WindowStateKeeper::save_all_now() {
  for (auto& [label, tracked] : tracked_) {
    record(*tracked);
  }
  writer_->write_now(windows_);
}

void WindowStateKeeper::untrack(const Tracked& tracked) {
  // Erasing destroys `tracked`; keep the key alive until then.
  std::string label = tracked.label;
  tracked_.erase(label);
}

}  // namespace sash::plugins::window_state
