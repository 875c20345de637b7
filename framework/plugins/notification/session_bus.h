#pragma once

// The session bus connection for desktop notifications, got without blocking:
// the first request starts one connection attempt, requests made while it is
// under way wait for the same attempt, and a connection that has closed is
// replaced on the next request. A bus that never answers holds no thread of
// ours; each caller bounds its own wait. Use it from one thread only; the
// answers come on that thread's thread-default main context.

#include <gio/gio.h>

#include <functional>

#include "framework/error.h"
#include "framework/glib_ptr.h"

namespace sash::plugins {

using SessionBusReady = std::function<void(Result<GObjectPtr<GDBusConnection>>)>;

void request_session_bus(SessionBusReady ready);

}  // namespace sash::plugins
