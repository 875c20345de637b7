#pragma once

// The application: configured with an AppBuilder, built from an AppContext,
// then run. `run` takes over the main thread for the event loop and never
// returns: when the loop ends (the last window closed, or `exit`) the exit
// event is delivered and the process ends with status 0, or 101 when a
// callback panicked. The framework opens no window by itself.
//
// App is a cheap handle. Its queries and `spawn` may be called from any
// thread; `run` only from the thread that built the app.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/access/app_context.h"
#include "framework/error.h"
#include "framework/events.h"
#include "framework/invoke.h"
#include "framework/menu.h"
#include "framework/scheme.h"
#include "framework/window.h"

namespace sash {

class App;
class Plugin;

namespace detail {
struct AppState;
struct AppConfig;
}  // namespace detail

// Runs once on the main thread when the loop has started, before any other
// callback. An error stops the program with a panic "Failed to setup app: ...".
using SetupHandler = std::function<Result<void>(App&)>;
using MenuEventHandler = std::function<void(const App&, const MenuEvent&)>;
using RunEventHandler = std::function<void(const App&, const RunEvent&)>;

class AppBuilder {
 public:
  AppBuilder();

  AppBuilder& invoke_handler(InvokeHandler handler);
  AppBuilder& register_async_uri_scheme(std::string scheme, UriSchemeHandler handler);
  AppBuilder& plugin(std::shared_ptr<Plugin> plugin);
  AppBuilder& setup(SetupHandler handler);
  AppBuilder& on_menu_event(MenuEventHandler handler);

  // On the main thread (the one that will run the loop): initialises GTK.
  Result<App> build(AppContext context);

 private:
  std::shared_ptr<detail::AppConfig> config_;
};

class App {
 public:
  explicit App(std::shared_ptr<detail::AppState> state) : state_(std::move(state)) {}

  [[noreturn]] void run(RunEventHandler on_event);

  // Every open window by label.
  std::map<std::string, Window> windows() const;
  std::optional<Window> window(std::string_view label) const;

  // Makes `menu` the menu of every window without a menu of its own, those
  // open now and those built later; answers the previous application menu.
  Result<std::optional<Menu>> set_menu(Menu menu) const;

  AccessAuthority& authority() const;
  const PackageDetails& package_info() const;
  const AppContext& context() const;

  void spawn(std::function<void()> task) const;

  // Ends the event loop (the exit-requested and exit events follow).
  void exit() const;

  const std::shared_ptr<detail::AppState>& state() const noexcept { return state_; }

 private:
  std::shared_ptr<detail::AppState> state_;
};

}  // namespace sash
