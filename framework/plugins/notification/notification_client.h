#pragma once

// Posts desktop notifications to the freedesktop notification service
// (org.freedesktop.Notifications) on the session bus.

#include <chrono>
#include <cstdint>
#include <string>

#include "framework/error.h"

namespace sash::plugins {

struct DesktopNotification {
  std::string app_name;
  std::string title;
  std::string body;
  // An icon name or file URI; empty for none.
  std::string icon;
};

// Blocks until the service answers or the timeout passes, so call it from a
// worker thread. Answers the id the service gave the notification.
Result<std::uint32_t> post_notification(const DesktopNotification& notification,
                                        std::chrono::milliseconds timeout);

}  // namespace sash::plugins
