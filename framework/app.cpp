/*
 * Carries an application from configuration to process exit. The builder collects settings in an
 * AppConfig, build moves them into the AppState that App handles share, and run drives the GLib
 * main loop and then ends the process. Once the loop turns, start_app runs the setups and sends
 * Ready; request_exit sends ExitRequested before quitting the loop, and Exit follows after it.
 * Windows and the menu are guarded by separate mutexes.
 */
#include "framework/app.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "framework/app_state.h"
#include "framework/loop_state.h"
#include "framework/main_thread.h"
#include "framework/theme_watch.h"
#include "framework/web_context.h"
#include "framework/window_state.h"
#include "platform/panic/panic.h"

namespace sash {
namespace detail {

AppState::AppState(AppConfig config_in, AppContext context_in)
    : config(std::move(config_in)), context(std::move(context_in)) {
  // Reads the member, since `config_in` has already been moved from.
  for (const auto& [scheme, handler] : config.schemes) {
    custom_schemes.push_back(scheme);
  }
}

void emit_run_event(AppState& app, const RunEvent& event) {
  App handle = app.handle();
  for (const std::shared_ptr<Plugin>& plugin : app.config.plugins) {
    plugin->on_run_event(handle, event);
  }
  // Empty until run stores it, and calling an empty std::function would throw.
  if (app.run_handler) {
    app.run_handler(handle, event);
  }
}

void request_exit(AppState& app) {
  if (app.exit_requested) {
    return;
  }
  // Set before the event goes out, so a further request, even one made by a handler of this event,
  // returns early and the event is sent once.
  app.exit_requested = true;
  emit_run_event(app, RunEvent{RunEvent::Kind::ExitRequested});
  quit_loop();
}

namespace {

std::atomic<bool> app_built{false};

[[noreturn]] void end_process(int status) {
  // _Exit does not promise to flush stdio buffers, so pending output could be lost without these
  // calls.
  std::fflush(stdout);
  std::fflush(stderr);
  // No static destructors: worker threads may still be running tasks.
  std::_Exit(status);
}

// Plugins are set up in registration order, then the application. The first error ends the
// sequence, so later setups do not run.
Result<void> run_setup(AppState& app) {
  App handle = app.handle();
  for (const std::shared_ptr<Plugin>& plugin : app.config.plugins) {
    if (Result<void> done = plugin->setup(handle); !done) {
      return done;
    }
  }
  if (app.config.setup) {
    return app.config.setup(handle);
  }
  return {};
}

void set_default_icon(const AppContext& context) {
  if (!context.default_window_icon) {
    return;
  }
  const WindowIcon& icon = *context.default_window_icon;
  // An icon whose buffer does not match its size is skipped without an error, since the pixbuf
  // would read by the stated dimensions: 32 by 32 needs exactly 4096 bytes.
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) {
    return;
  }
  // The bytes are wrapped, not copied, so the pixels must outlive the pixbuf; WindowIcon requires
  // them to last for the whole process.
  GBytesPtr bytes(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
  GObjectPtr<GdkPixbuf> pixbuf = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
  gtk_window_set_default_icon(pixbuf.get());
}

gboolean start_app(gpointer data) {
  auto* app = static_cast<AppState*>(data);
  guarded([app] {
    if (Result<void> done = run_setup(*app); !done) {
      platform::panic("Failed to setup app: " + done.error().message);
    }
    emit_run_event(*app, RunEvent{RunEvent::Kind::Ready});
  });
  // Removes the idle source, which would otherwise run setup again on the next pass.
  return G_SOURCE_REMOVE;
}

}  // namespace
}  // namespace detail

// The config is held by shared pointer, so copies of a builder change the same settings.
AppBuilder::AppBuilder() : config_(std::make_shared<detail::AppConfig>()) {}

AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
  config_->invoke_handler = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::register_async_uri_scheme(std::string scheme, UriSchemeHandler handler) {
  config_->schemes.emplace_back(std::move(scheme), std::move(handler));
  return *this;
}

AppBuilder& AppBuilder::plugin(std::shared_ptr<Plugin> plugin) {
  config_->plugins.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHandler handler) {
  config_->setup = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::on_menu_event(MenuEventHandler handler) {
  config_->menu_handlers.push_back(std::move(handler));
  return *this;
}

Result<App> AppBuilder::build(AppContext context) {
  // The atomic exchange lets one caller through even if two threads race. The flag is not reset
  // when a later step fails.
  if (detail::app_built.exchange(true)) {
    return fail("an application has already been built in this process");
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    return fail("cannot initialize GTK: no display");
  }
  detail::mark_main_thread();
  auto state = std::make_shared<detail::AppState>(std::move(*config_), std::move(context));
  // Must come before anything calls handle(), which locks this weak pointer and would otherwise
  // give an App with null state.
  state->self = state;
  Result<GObjectPtr<WebKitWebContext>> web_context = detail::create_web_context(*state);
  if (!web_context) {
    return std::unexpected(web_context.error());
  }
  state->web_context = std::move(*web_context);
  detail::watch_theme(state);
  detail::set_default_icon(state->context);
  return App(std::move(state));
}

void App::run(RunEventHandler on_event) {
  detail::AppState& app = *state_;
  app.run_handler = std::move(on_event);
  GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
  // Before anything else that is queued: the setup callback comes first.
  g_idle_add_full(G_PRIORITY_HIGH, detail::start_app, &app, nullptr);
  detail::loop_started(loop.get());
  // A panic already kept at this point skips the loop, which would otherwise run on despite it.
  if (!detail::panic_kept()) {
    g_main_loop_run(loop.get());
  }
  detail::loop_ended();
  // After a panic the Exit event is not delivered; the process ends directly with 101.
  if (detail::panic_kept()) {
    detail::end_process(101);
  }
  detail::guarded([&app] { detail::emit_run_event(app, RunEvent{RunEvent::Kind::Exit}); });
  // Asked again because an Exit handler may itself have panicked.
  detail::end_process(detail::panic_kept() ? 101 : 0);
}

// Returns a snapshot of handles, so callers can go through the windows without holding the mutex.
std::map<std::string, Window> App::windows() const {
  std::map<std::string, Window> out;
  std::lock_guard lock(state_->windows_mutex);
  for (const auto& [label, window] : state_->windows) {
    out.emplace(label, Window(window));
  }
  return out;
}

std::optional<Window> App::window(std::string_view label) const {
  std::lock_guard lock(state_->windows_mutex);
  auto found = state_->windows.find(label);
  if (found == state_->windows.end()) {
    return std::nullopt;
  }
  return Window(found->second);
}

Result<std::optional<Menu>> App::set_menu(Menu menu) const {
  std::optional<Menu> previous;
  {
    std::lock_guard lock(state_->menu_mutex);
    previous = std::exchange(state_->menu, std::move(menu));
  }
  std::shared_ptr<detail::AppState> app = state_;
  Result<void> installed = invoke([app] {
    std::optional<Menu> current;
    {
      std::lock_guard lock(app->menu_mutex);
      // Reads the stored menu again instead of capturing the argument: if two calls overlap,
      // whichever callback runs last installs the latest menu. The lock is released before
      // windows() takes the other mutex.
      current = app->menu;
    }
    for (const auto& [label, window] : App(app).windows()) {
      detail::install_menu_bar(*window.state(), current);
    }
  });
  if (!installed) {
    return std::unexpected(installed.error());
  }
  return previous;
}

AccessAuthority& App::authority() const {
  return *state_->context.authority;
}

const PackageDetails& App::package_info() const {
  return state_->context.package;
}

const AppContext& App::context() const {
  return state_->context;
}

void App::spawn(std::function<void()> task) const {
  state_->runtime.spawn(std::move(task));
}

void App::exit() const {
  // The queued callback holds its own reference, so the state outlives this handle.
  std::shared_ptr<detail::AppState> app = state_;
  // Queued even on the main thread: the running callback finishes first.
  detail::enqueue([app] { detail::request_exit(*app); });
}

}  // namespace sash
