#pragma once

// The session bus connection for desktop notifications, got without blocking:
// the first request starts one connection attempt, requests made while it is
// under way wait for the same attempt, and a connection that has closed is
// replaced on the next request. An attempt that has not connected within
// SESSION_BUS_CONNECT_TIMEOUT is cancelled and its waiters get
// NOTIFICATION_SERVICE_TIMED_OUT; the next request tries again. A bus that
// never answers holds no thread of ours. Use it from one thread only; the
// answers come on that thread's thread-default main context.

#include <gio/gio.h>

#include <chrono>
#include <functional>

#include "framework/error.h"
#include "framework/glib_ptr.h"

namespace sash::plugins {

inline constexpr std::chrono::milliseconds SESSION_BUS_CONNECT_TIMEOUT{5000};

inline constexpr const char* NOTIFICATION_SERVICE_TIMED_OUT =
    "the desktop notification service did not answer in time";

using SessionBusReady = std::function<void(Result<GObjectPtr<GDBusConnection>>)>;

void request_session_bus(SessionBusReady ready);

}  // namespace sash::plugins
