#pragma once

// The page-side Notification: a stand-in for the web's Notification that
// posts through the notification plugin's page commands.

#include <string_view>

namespace sash::plugins {

std::string_view notification_script();

}  // namespace sash::plugins
