/*
 * Carries a native menu activation from its id to its effect: it is logged, looked up, and then
 * either spawned as a new-window task or applied to the focused window. The callback returns
 * nothing, so failures end up in the shell's log. Spawned tasks share only the window counter.
 */
#include "src/main/menu_event.h"

#include <string>

#include "platform/log/log.h"
#include "src/main/desktop_config.h"
#include "src/main/desktop_event.h"
#include "src/main/main_window.h"
#include "src/main/menu_actions.h"

namespace corvane {

// Starts at 1, so the first extra window is "window-1". The atomic increment gives tasks that
// overlap different numbers, and so different labels.
std::atomic<std::uint64_t> WINDOW_COUNTER{1};

namespace {

sash::Result<void> go_home(const sash::Window& window) {
  return window.navigate(start_page_url(hosted_url().href()));
}

sash::Result<void> reload(const sash::Window& window) {
  const auto current = window.url();
  // When the current URL cannot be read there is no scheme, and the ordinary reload script is
  // used.
  if (reload_goes_home(current ? std::optional(current->scheme()) : std::nullopt)) {
    return go_home(window);
  }
  return window.eval(std::string(RELOAD_SCRIPT));
}

// A failed is-open query counts as closed; opening and closing report nothing.
void toggle_devtools(const sash::Window& window) {
  const auto open = window.is_devtools_open();
  if (open && *open) {
    (void)window.close_devtools();
  } else {
    (void)window.open_devtools();
  }
}

sash::Result<void> act_on(const sash::Window& window, const MenuAction& action) {
  switch (action.kind) {
    case MenuActionKind::Home:
      return go_home(window);
    case MenuActionKind::Evaluate:
      return window.eval(std::string(action.script));
    case MenuActionKind::Reload:
      return reload(window);
    case MenuActionKind::ToggleDevtools:
      toggle_devtools(window);
      return {};
    // handle_menu_event deals with this kind before calling here.
    case MenuActionKind::NewWindow:
      break;
  }
  return {};
}

}  // namespace

std::optional<sash::Window> focused_window(const sash::App& app) {
  for (const auto& [label, window] : app.windows()) {
    // A window whose focus query fails is passed over like one without focus.
    const auto focused = window.is_focused();
    if (focused && *focused) {
      return window;
    }
  }
  return std::nullopt;
}

void handle_menu_event(const sash::App& app, const sash::MenuEvent& event) {
  // Written before the lookup, so an id without an action still leaves a record.
  write_desktop_event("INFO", "native_menu_action", event.id, nullptr);
  const auto action = menu_action_for(event.id);
  // Tested before the focus lookup, so that a new window can open when no window has focus.
  if (action && action->kind == MenuActionKind::NewWindow) {
    // The task holds its own App value because it may run after this handler has returned;
    // `mutable` lets it be moved out.
    app.spawn([task = NewWindowTask{app}]() mutable { open_new_window(std::move(task)); });
    return;
  }
  const auto window = focused_window(app);
  if (!window || !action) {
    return;
  }
  if (auto done = act_on(*window, *action); !done) {
    platform::log::error(SHELL_LOG_TARGET, "native_menu_action_failed: " + done.error().message);
  }
}

void open_new_window(NewWindowTask task) {
  const std::uint64_t number = WINDOW_COUNTER.fetch_add(1);
  auto window = build_main_window(task.app, "window-" + std::to_string(number), hosted_url());
  if (!window) {
    platform::log::error(SHELL_LOG_TARGET, "new_window_failed: " + window.error().message);
  }
}

}  // namespace corvane
