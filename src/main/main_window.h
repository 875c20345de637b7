#pragma once

// Main windows: "main" and the numbered windows, each opening on the start
// page with the diagnostics and find scripts, the navigation policy, the
// popup handling and page-load records.

#include <string>

#include "framework/app.h"
#include "framework/window.h"
#include "platform/url/url.h"

namespace corvane {

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

// Any thread. The build error comes back unchanged.
sash::Result<sash::Window> build_main_window(const sash::App& app, std::string label,
                                             url::Url hosted);

// Writes page_load_started / page_load_finished with the surface and window.
void log_page_load(const sash::Window& window, const url::Url& url, sash::PageLoadEvent event);

struct PopupCleanupContext {
  sash::App app;
  std::string popup_prefix;  // "external-popup-<label>-"
};

// On the window's destroyed event, closes the popups it opened.
void close_child_popups(const PopupCleanupContext& context, const sash::WindowEvent& event);

}  // namespace corvane
