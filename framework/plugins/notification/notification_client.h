#pragma once

// Posts desktop notifications to the freedesktop notification service
// (org.freedesktop.Notifications) on the session bus.

#include <chrono>
#include <cstdint>
#include <functional>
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

// Gets the id the service gave the notification, or why it was not shown.
using NotificationPosted = std::function<void(Result<std::uint32_t>)>;

// Starts posting and returns at once; no thread waits for the service.
// `posted` runs once, on the calling thread's thread-default main context,
// when the service answered or failed, or when `timeout` has passed
// (connecting to the bus counts against it). Use it from one thread only,
// whose main context runs (the main thread).
void post_notification(const DesktopNotification& notification, std::chrono::milliseconds timeout,
                       NotificationPosted posted);

}  // namespace sash::plugins
