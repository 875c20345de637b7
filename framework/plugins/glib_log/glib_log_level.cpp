/*
 * Maps GLib flags by testing bits, not by comparing values, because a level can arrive combined
 * with others: a warning that also carries the fatal flag is still Warn.
 */
#include "framework/plugins/glib_log/glib_log_level.h"

namespace sash::glib_log {

platform::log::Level level_for(GLogLevelFlags flags) {
  using platform::log::Level;
  if ((flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) != 0) {
    return Level::Error;
  }
  if ((flags & G_LOG_LEVEL_WARNING) != 0) {
    return Level::Warn;
  }
  if ((flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) != 0) {
    return Level::Info;
  }
  // Also catches flags with none of the bits above, such as custom levels.
  return Level::Debug;
}

std::string target_for(std::string_view domain) {
  if (domain.empty()) {
    return "glib";
  }
  std::string target = "glib::";
  target += domain;
  return target;
}

}  // namespace sash::glib_log
