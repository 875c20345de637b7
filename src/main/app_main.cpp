/*
 * Brings the desktop process up in a fixed order: the log opens, the builder collects plugins and
 * callbacks, the context is built on its own thread, and the event loop runs last. A step that
 * fails ends in platform::panic with the underlying error text, so later steps can rely on the
 * earlier ones.
 */
#include "src/main/app_main.h"

#include <optional>
#include <string>

#include "context/app_context.h"
#include "diagnostics/record_diagnostic.h"
#include "framework/app.h"
#include "framework/plugins/glib_log/glib_log_bridge.h"
#include "framework/plugins/notification/notification_plugin.h"
#include "framework/plugins/opener/opener_plugin.h"
#include "framework/plugins/window_state/window_state_plugin.h"
#include "platform/panic/panic.h"
#include "src/logging/service.h"
#include "src/main/context_thread.h"
#include "src/main/desktop_config.h"
#include "src/main/menu_event.h"
#include "src/main/run_event.h"
#include "src/main/setup.h"
#include "src/main/window_state_filter.h"
#include "src/start_page/serve_start_page.h"

namespace corvane {
namespace {

constexpr std::string_view START_PAGE_SCHEME = "corvane-start";

sash::plugins::window_state::WindowStateOptions window_state_options() {
  sash::plugins::window_state::WindowStateOptions options;
  options.file_name = ".window-state.json";
  options.kinds = sash::plugins::window_state::StateKinds::all();
  options.filter = should_track_window_state;
  return options;
}

}  // namespace

void app_main() {
  // Comes first because write_desktop_event drops records while no logger exists, and the
  // callbacks registered below write through it.
  if (auto started = logging::init_logging(); !started) {
    platform::panic("Could not open ~/.corvane/logs for desktop diagnostics: " +
                    logging::describe(started.error()));
  }
  sash::install_glib_log_bridge();

  sash::AppBuilder builder;
  builder.invoke_handler(diagnostics::record_diagnostic)
      .register_async_uri_scheme(std::string(START_PAGE_SCHEME), start_page::start_page_handler([] {
                                   return std::string(hosted_url().href());
                                 }))
      .plugin(sash::plugins::opener_plugin())
      .plugin(sash::plugins::notification_plugin())
      .plugin(sash::plugins::window_state_plugin(window_state_options()))
      .setup(setup_app)
      .on_menu_event(handle_menu_event);

  // Empty until the context thread fills it. The reference capture relies on the join inside
  // run_context_thread_or_exit, and a panicked body ends the process there, so the dereference
  // below finds a value.
  std::optional<sash::AppContext> context;
  run_context_thread_or_exit([&context, assets = sash::AssetProvider{}]() mutable {
    context.emplace(context::build_app_context(std::move(assets)));
  });

  auto app = builder.build(std::move(*context));
  if (!app) {
    platform::panic("could not initialize corvane: " + app.error().message);
  }
  app->run(handle_run_event);
}

}  // namespace corvane
