#pragma once

// A popup's life after it is built: its navigations decide between staying
// blank, closing and handing the address to the default browser; the
// hand-off and the close run as tasks on the worker pool.

#include <atomic>
#include <memory>
#include <string>

#include "framework/app.h"
#include "framework/window.h"
#include "platform/url/url.h"

namespace corvane::external_windows {

struct PopupNavigationContext {
  sash::App app;
  std::string label;
  // Set while a hand-off has started and not failed; at most one runs.
  std::shared_ptr<std::atomic<bool>> handoff_in_progress;
};

struct BrowserHandoffTask {
  sash::App app;
  url::Url url;
  std::string label;
  std::shared_ptr<std::atomic<bool>> handoff_in_progress;
};

struct PopupCloseTask {
  sash::App app;
  std::string label;
};

// The popup's navigation filter; true lets the navigation proceed.
bool handle_popup_navigation(const PopupNavigationContext& context, const url::Url& url);

// A popup may never open further windows.
sash::NewWindowResponse deny_new_window(const url::Url& url,
                                        const sash::NewWindowFeatures& features);

// Starts close_popup on the worker pool and returns at once. Any thread.
void spawn_popup_close(sash::App app, std::string label);

// Worker tasks.
void open_in_browser(BrowserHandoffTask task);
void close_popup(PopupCloseTask task);

}  // namespace corvane::external_windows
