#pragma once

// Native menu activations: every one is logged; New Window opens a numbered
// window on the worker pool, the other actions act on the focused window.

#include <atomic>
#include <cstdint>
#include <optional>

#include "framework/app.h"

namespace corvane {

// Numbers of the numbered windows, "window-<n>"; a failed build uses its number up.
extern std::atomic<std::uint64_t> WINDOW_COUNTER;

inline constexpr std::string_view SHELL_LOG_TARGET = "corvane_desktop";

void handle_menu_event(const sash::App& app, const sash::MenuEvent& event);

struct NewWindowTask {
  sash::App app;
};

// Worker task: builds window-<next number>.
void open_new_window(NewWindowTask task);

// The first open window that answers that it has the input focus.
std::optional<sash::Window> focused_window(const sash::App& app);

}  // namespace corvane
