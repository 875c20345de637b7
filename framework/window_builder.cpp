/*
 * Collects a window's options in a WindowConfig and turns them into a live window on the main
 * thread. build() copies the options and hands them to build_window, which creates the web view
 * with its scripts, fills a WindowState, places the view in a GTK window, connects the signals,
 * registers the window with the app and tells the plugins. A window without an opener starts
 * loading during this; a related one waits for an idle callback, so that the opener's create
 * handler can claim it first and cancel that load.
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/app_state.h"
#include "framework/bridge_script.h"
#include "framework/devtools.h"
#include "framework/loop_state.h"
#include "framework/main_thread.h"
#include "framework/page_command.h"
#include "framework/window_signals.h"
#include "framework/window_state.h"

namespace sash {
namespace detail {
namespace {

constexpr const char* kStateKey = "sash-window-state";

// Runs when the widget is finalized and gives up that widget's share of the state.
void free_state_ref(gpointer data) {
  delete static_cast<std::shared_ptr<WindowState>*>(data);
}

// Object data holds one plain pointer, so the shared_ptr itself goes on the heap. The web view and
// the GTK window each get a share, which keeps the state alive for signal handlers that were
// connected with a raw pointer to it.
void keep_state(GObject* object, const std::shared_ptr<WindowState>& state) {
  g_object_set_data_full(object, kStateKey, new std::shared_ptr<WindowState>(state),
                         free_state_ref);
}

// Registers a script for coming documents and also records its source. The ready-to-show handler
// runs the recorded sources by hand in a popup whose load has not committed, in the order they
// were added here.
void add_script(WebKitUserContentManager* manager, std::vector<std::string>& sources,
                std::string_view source, ScriptFrames frames) {
  sources.emplace_back(source);
  // The source is a view that may not end in a null character, which WebKit needs.
  const std::string text(source);
  WebKitUserScript* script = webkit_user_script_new(
      text.c_str(),
      frames == ScriptFrames::AllFrames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
                                        : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager holds its own reference, so this one is released.
  webkit_user_script_unref(script);
}

// Each web view has a manager of its own: page commands arrive through it, and
// it tells which window they come from.
GObjectPtr<WebKitUserContentManager> page_scripts(const AppState& app, const WindowConfig& config,
                                                  std::vector<std::string>& sources) {
  auto manager = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  // The relay runs in a script world of its own, out of reach of the page's variables. It is not
  // added to the sources, because ready-to-show evaluates it separately in that same world. No
  // length is passed here, so the relay text must end in a null character.
  WebKitUserScript* relay = webkit_user_script_new_for_world(
      bridge_relay_script().data(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager.get(), relay);
  webkit_user_script_unref(relay);
  // The order counts: the bridge comes first, then the plugins' scripts, then the window's own, so
  // later ones can use what earlier ones set up.
  add_script(manager.get(), sources, bridge_script(), ScriptFrames::AllFrames);
  for (const std::shared_ptr<Plugin>& plugin : app.config.plugins) {
    for (const InitializationScript& script : plugin->initialization_scripts()) {
      add_script(manager.get(), sources, script.source, script.frames);
    }
  }
  for (const InitializationScript& script : config.scripts) {
    add_script(manager.get(), sources, script.source, script.frames);
  }
  return manager;
}

// First load of a related window that no create handler has claimed. A claimed one never gets
// here, since webview_create removes the source and the engine loads the page itself.
gboolean load_initial_page(gpointer data) {
  auto* window = static_cast<WindowState*>(data);
  // Cleared first because the source ends with this call; a leftover id would make webview_create
  // remove a source that no longer exists.
  window->initial_load_source = 0;
  if (!window->destroyed) {
    webkit_web_view_load_uri(window->webview, window->initial_url.c_str());
    if (window->visible) {
      gtk_widget_show(GTK_WIDGET(window->window));
    }
  }
  return G_SOURCE_REMOVE;
}

// On success the view has only a floating reference, which the layout box takes over when the view
// is packed. The sources are filled even when this fails, and the caller then discards them.
Result<WebKitWebView*> create_webview(const AppState& app, const WindowConfig& config,
                                      std::vector<std::string>& sources) {
  GObjectPtr<WebKitUserContentManager> scripts = page_scripts(app, config, sources);
  auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), config.devtools);
  // Without this setting the engine blocks script-opened windows that lack a gesture before the
  // create signal. With it they arrive there, and may_open_without_gesture decides.
  webkit_settings_set_javascript_can_open_windows_automatically(
      settings.get(), config.windows_without_gesture != nullptr);
  // A related view takes its web context from the opener, so none is passed. The opener is held
  // only weakly and may have been destroyed since the builder got the reference.
  if (config.related_view) {
    std::shared_ptr<WindowState> opener = config.related_view->handle()->window.lock();
    if (!opener || opener->destroyed) {
      return fail("the related web view is gone");
    }
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener->webview,
                                        "user-content-manager", scripts.get(), "settings",
                                        settings.get(), nullptr));
  }
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context.get(),
                                      "user-content-manager", scripts.get(), "settings",
                                      settings.get(), nullptr));
}

// Sizes and positions lose their fraction: a width of 800.9 becomes 800. Options left unset keep
// GTK's defaults.
void apply_window_settings(GtkWindow* window, const WindowConfig& config) {
  gtk_window_set_title(window, config.title.c_str());
  if (config.inner_size) {
    // The default size counts only when the window is first shown; for a claimed popup, the size
    // the page asked for replaces it in ready-to-show.
    gtk_window_set_default_size(window, static_cast<gint>(config.inner_size->width),
                                static_cast<gint>(config.inner_size->height));
  }
  if (config.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = static_cast<gint>(config.min_inner_size->width);
    hints.min_height = static_cast<gint>(config.min_inner_size->height);
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (config.position) {
    gtk_window_move(window, static_cast<gint>(config.position->x),
                    static_cast<gint>(config.position->y));
  }
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, config.skip_taskbar);
  gtk_window_set_focus_on_map(window, config.focused);
}

}  // namespace

// Returns a share of the state, or null for a view that keep_state was not called on.
std::shared_ptr<WindowState> window_of(WebKitWebView* webview) {
  auto* state =
      static_cast<std::shared_ptr<WindowState>*>(g_object_get_data(G_OBJECT(webview), kStateKey));
  return state != nullptr ? *state : nullptr;
}

// Needs self to be set and the state still owned by someone; otherwise the handle would be empty
// and its operations would dereference null.
Window WindowState::handle() {
  return Window(self.lock());
}

// Main thread only. The checks come before any widget is made, so a failed build leaves no
// half-made window behind.
Result<Window> build_window(const WindowConfig& config) {
  std::shared_ptr<AppState> app = config.app.state();
  if (loop_has_ended()) {
    return fail("the event loop has ended");
  }
  if (config.label.empty()) {
    return fail("a window label must not be empty");
  }
  // The registration below uses emplace, which keeps an existing entry; a second window with the
  // same label would run without being listed.
  if (config.app.window(config.label)) {
    return fail("a window with the label \"" + config.label + "\" already exists");
  }
  std::vector<std::string> sources;
  Result<WebKitWebView*> webview = create_webview(*app, config, sources);
  if (!webview) {
    return std::unexpected(webview.error());
  }
  auto state = std::make_shared<WindowState>();
  // A weak reference, so the state does not keep itself alive.
  state->self = state;
  state->app = app;
  state->label = config.label;
  state->webview = *webview;
  state->bridge_token = GCharPtr(g_uuid_string_random()).get();
  state->page_scripts = std::move(sources);
  state->devtools_enabled = config.devtools;
  state->visible = config.visible;
  state->initial_url = std::string(config.url.url.href());
  state->navigation_handler = config.navigation_handler;
  state->new_window_handler = config.new_window_handler;
  state->windows_without_gesture = config.windows_without_gesture;
  state->page_load_handler = config.page_load_handler;
  // Attached before signals and page commands are set up, so window_of can find the state from the
  // view.
  keep_state(G_OBJECT(state->webview), state);
  if (config.related_view) {
    // webview_create compares this with the window that asked, and refuses a child whose opener is
    // another window or none.
    state->opener = config.related_view->handle()->window;
  }

  state->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  keep_state(G_OBJECT(state->window), state);
  apply_window_settings(state->window, config);
  state->layout = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_container_add(GTK_CONTAINER(state->window), GTK_WIDGET(state->layout));
  // Packed at the end and expanding, so the view fills the space left by whatever is packed at the
  // start, which stands above it.
  gtk_box_pack_end(state->layout, GTK_WIDGET(state->webview), TRUE, TRUE, 0);
  state->accelerators = GObjectPtr<GtkAccelGroup>::adopt(gtk_accel_group_new());
  gtk_window_add_accel_group(state->window, state->accelerators.get());
  // Connected before the first load is requested, so none of its events are missed.
  connect_window_signals(*state, config);
  serve_page_commands(*state);
  watch_devtools(*state);
  // The first load starts the engine's processes; they start up while the
  // rest of the window is put together. Its events come from the main loop,
  // after this function.
  if (!config.related_view) {
    webkit_web_view_load_uri(state->webview, state->initial_url.c_str());
  }
  {
    // The menu is copied under the lock and installed after it is released, which keeps GTK work
    // out of the locked section.
    std::optional<Menu> menu;
    {
      std::lock_guard lock(app->menu_mutex);
      menu = app->menu;
    }
    install_menu_bar(*state, menu);
  }
  // Shows the contents but not the window itself. A window built invisible stays hidden, and
  // show() later only has to show the top level.
  gtk_widget_show_all(GTK_WIDGET(state->layout));
  {
    // Registered before the plugins are told, so they can find the window by its label. The lock
    // is released first, as a plugin may look up windows itself.
    std::lock_guard lock(app->windows_mutex);
    app->windows.emplace(state->label, state);
  }

  Window window = state->handle();
  for (const std::shared_ptr<Plugin>& plugin : app->config.plugins) {
    plugin->on_window_created(window);
  }
  if (config.related_view) {
    // The idle callback cannot run until control returns to the main loop. When the window is
    // built inside a new-window handler, webview_create therefore gets to claim it first;
    // otherwise the callback loads the initial address and shows the window if it is visible.
    state->initial_load_source = g_idle_add(load_initial_page, state.get());
  } else if (state->visible) {
    gtk_widget_show(GTK_WIDGET(state->window));
  }
  if (config.focused) {
    gtk_widget_grab_focus(GTK_WIDGET(state->webview));
  }
  return window;
}

}  // namespace detail

// The options sit behind a shared pointer, so copies of a builder share them: a setter called on
// one copy changes the other too.
WindowBuilder::WindowBuilder(App app, std::string label, WebviewUrl url)
    : config_(std::make_shared<detail::WindowConfig>(
          detail::WindowConfig{std::move(app), std::move(label), std::move(url)})) {}

WindowBuilder& WindowBuilder::title(std::string title) {
  config_->title = std::move(title);
  return *this;
}
WindowBuilder& WindowBuilder::inner_size(double width, double height) {
  config_->inner_size = LogicalSize{width, height};
  return *this;
}
WindowBuilder& WindowBuilder::min_inner_size(double width, double height) {
  config_->min_inner_size = LogicalSize{width, height};
  return *this;
}
WindowBuilder& WindowBuilder::position(double x, double y) {
  config_->position = LogicalPosition{x, y};
  return *this;
}
WindowBuilder& WindowBuilder::devtools(bool enabled) {
  config_->devtools = enabled;
  return *this;
}
WindowBuilder& WindowBuilder::disable_drag_drop_handler() {
  config_->drag_drop_handler = false;
  return *this;
}
WindowBuilder& WindowBuilder::on_navigation(NavigationHandler handler) {
  config_->navigation_handler = std::move(handler);
  return *this;
}
WindowBuilder& WindowBuilder::on_new_window(NewWindowHandler handler) {
  config_->new_window_handler = std::move(handler);
  return *this;
}
WindowBuilder& WindowBuilder::on_page_load(PageLoadHandler handler) {
  config_->page_load_handler = std::move(handler);
  return *this;
}
// Scripts add up over several calls and run in call order, unlike the other options, where the
// last call wins.
WindowBuilder& WindowBuilder::initialization_script(std::string source) {
  config_->scripts.push_back(InitializationScript{std::move(source), ScriptFrames::AllFrames});
  return *this;
}
WindowBuilder& WindowBuilder::initialization_script_for_main_only(std::string source) {
  config_->scripts.push_back(InitializationScript{std::move(source), ScriptFrames::MainFrame});
  return *this;
}
WindowBuilder& WindowBuilder::related_view(WebviewRef view) {
  config_->related_view = std::move(view);
  return *this;
}
WindowBuilder& WindowBuilder::visible(bool visible) {
  config_->visible = visible;
  return *this;
}
WindowBuilder& WindowBuilder::focused(bool focused) {
  config_->focused = focused;
  return *this;
}
WindowBuilder& WindowBuilder::skip_taskbar(bool skip) {
  config_->skip_taskbar = skip;
  return *this;
}
// An empty predicate leaves the feature off, just as if this had not been called.
WindowBuilder& WindowBuilder::open_windows_without_gesture(PagePredicate pages) {
  config_->windows_without_gesture = std::move(pages);
  return *this;
}

// The label is fixed at construction, so building twice from one builder fails while the first
// window is still registered.
Result<Window> WindowBuilder::build() const {
  // The builder may be changed after build() returns; the window keeps a copy.
  detail::WindowConfig config = *config_;
  return invoke([&config] { return detail::build_window(config); });
}

}  // namespace sash
