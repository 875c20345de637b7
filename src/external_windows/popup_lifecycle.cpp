/*
 * Filters a popup's navigations and spawns the work that follows from them. A hand-off runs from
 * handle_popup_navigation to open_in_browser, which spawns close_popup on success and turns the
 * popup into an error page on failure. Tasks carry the popup's label and look the window up when
 * they run, so a popup that is already gone ends them quietly.
 */
#include "src/external_windows/popup_lifecycle.h"

#include "framework/plugins/opener/open_url.h"
#include "platform/log/log.h"
#include "src/external_windows/popup_policy.h"

namespace corvane::external_windows {

bool handle_popup_navigation(const PopupNavigationContext& context, const url::Url& url) {
  switch (decide_popup_navigation(url.scheme(), url.href())) {
    case PopupNavigationDecision::Close:
      spawn_popup_close(context.app, context.label);
      return false;
    case PopupNavigationDecision::Allow:
      return true;
    case PopupNavigationDecision::HandOff:
      // exchange sets the flag and returns its old value in one step, so of two navigations
      // arriving together only one spawns a task.
      if (context.handoff_in_progress->exchange(true)) {
        return false;
      }
      context.app.spawn([task = BrowserHandoffTask{context.app, url, context.label,
                                                   context.handoff_in_progress}]() mutable {
        open_in_browser(std::move(task));
      });
      return false;
    case PopupNavigationDecision::Refuse:
      break;
  }
  return false;
}

sash::NewWindowResponse deny_new_window(const url::Url&, const sash::NewWindowFeatures&) {
  return sash::NewWindowResponse::deny();
}

void spawn_popup_close(sash::App app, std::string label) {
  // A separate copy to call spawn on, because app itself is moved into the task.
  sash::App spawner = app;
  spawner.spawn([task = PopupCloseTask{std::move(app), std::move(label)}]() mutable {
    close_popup(std::move(task));
  });
}

void open_in_browser(BrowserHandoffTask task) {
  if (sash::plugins::open_url(task.url.href())) {
    spawn_popup_close(std::move(task.app), std::move(task.label));
    return;
  }
  // Cleared only on failure, so a later navigation can try again. After success it stays set, and
  // no second hand-off starts while the popup waits to be closed.
  task.handoff_in_progress->store(false);
  platform::log::error(LOG_TARGET, "external_browser_open_failed");
  const auto popup = task.app.window(task.label);
  if (!popup) {
    return;
  }
  // Stops at the first step that fails, so a popup whose text could not be set is not shown.
  if (!popup->eval(browser_failure_script()) || !popup->show() || !popup->set_focus()) {
    platform::log::error(LOG_TARGET, "external_browser_error_display_failed");
  }
}

void close_popup(PopupCloseTask task) {
  const auto popup = task.app.window(task.label);
  if (!popup) {
    return;
  }
  if (!popup->destroy()) {
    platform::log::error(LOG_TARGET, "external_popup_close_failed");
  }
}

}  // namespace corvane::external_windows
