#pragma once

namespace corvane {

// The process's main routine: starts the desktop log, configures and builds
// the application, and hands the main thread to the event loop. Never returns
// normally; every start-up failure panics, and the entry exits with 101.
void app_main();

}  // namespace corvane
