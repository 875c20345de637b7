#pragma once

// The notification plugin: page commands "notify" ({"options": {"title",
// "body"}}), "is_permission_granted" and "request_permission", carried out
// where the access rules allow them, and a page-side `Notification` that goes
// through them. Notifications go to the desktop's notification service under
// the application's product name, which is also the title of a notification
// posted without one.

#include <memory>

#include "framework/plugin.h"

namespace sash::plugins {

std::shared_ptr<Plugin> notification_plugin();

}  // namespace sash::plugins
