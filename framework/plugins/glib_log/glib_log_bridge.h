#pragma once

// Routes GLib's log messages (GLib, GTK, WebKit and every other library that
// logs through GLib) to the platform::log facade with the target
// "glib::<domain>". Until a logger is installed, GLib's own writer prints them.

namespace sash {

// Idempotent; any thread.
void install_glib_log_bridge();

}  // namespace sash
