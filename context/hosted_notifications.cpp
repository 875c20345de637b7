/*
 * Builds the notification capability for one hosted URL. Only the origin goes into the remote
 * pattern, so a path or query in that URL does not narrow which pages match.
 */
#include "context/hosted_notifications.h"

namespace corvane::context {

std::string hosted_origin_pattern(const url::Url& hosted) {
  return hosted.origin().ascii_serialization() + "/*";
}

sash::CapabilityRecord hosted_notifications(const url::Url& hosted) {
  sash::CapabilityRecord capability = sash::CapabilityRecord::start("hosted-notifications");
  capability.add_remote_url(hosted_origin_pattern(hosted))
      .add_window("*")
      .add_permission("notification:allow-notify")
      .add_permission("notification:allow-is-permission-granted")
      .add_permission("notification:allow-request-permission");
  return capability;
}

}  // namespace corvane::context
