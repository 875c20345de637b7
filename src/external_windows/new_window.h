#pragma once

// A main window's new-window requests: about:blank gets a hidden popup the
// page can keep a handle to; http, https and mailto go to the default
// browser; everything else is refused.

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/app.h"
#include "framework/window.h"
#include "platform/url/url.h"

namespace corvane::external_windows {

// One number for every popup of the run, taken before the popup is built.
extern std::atomic<std::uint64_t> POPUP_COUNTER;

struct NewWindowContext {
  sash::App app;
  std::string parent_label;
};

// Main thread. Never answers allow: a successful hand-off still denies.
sash::NewWindowResponse handle_new_window(const NewWindowContext& context, const url::Url& url,
                                          const sash::NewWindowFeatures& features);

}  // namespace corvane::external_windows
