#pragma once

#include "framework/app.h"

namespace corvane {

// The run-loop callback: at exit, `app_exited` and a flush of the log (at
// most two seconds); every other event is left alone.
void handle_run_event(const sash::App& app, const sash::RunEvent& event);

}  // namespace corvane
