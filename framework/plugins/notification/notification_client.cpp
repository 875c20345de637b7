#include "framework/plugins/notification/notification_client.h"

#include <gio/gio.h>

#include "framework/glib_ptr.h"

namespace sash::plugins {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// Let the service decide how long the notification stays.
constexpr gint32 kServerDefaultExpiry = -1;

std::string describe_call_error(const GError& error) {
  if (g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    return "no desktop notification service is running on the session bus";
  }
  if (g_error_matches(&error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
      g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
      g_error_matches(&error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY)) {
    return "the desktop notification service did not answer in time";
  }
  return std::string("the desktop notification service refused the notification: ") + error.message;
}

Result<GObjectPtr<GDBusConnection>> session_bus() {
  GErrorPtr error;
  auto connection = GObjectPtr<GDBusConnection>::adopt(
      g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, GErrorOut(error)));
  if (!connection) {
    return fail(std::string("no session bus for desktop notifications: ") +
                (error ? error->message : "unknown error"));
  }
  // The shared connection would otherwise end the whole process when the bus
  // goes away.
  g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
  return connection;
}

}  // namespace

Result<std::uint32_t> post_notification(const DesktopNotification& notification,
                                        std::chrono::milliseconds timeout) {
  for (const std::string* text :
       {&notification.app_name, &notification.title, &notification.body, &notification.icon}) {
    if (!g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) {
      return fail("a notification text is not valid UTF-8");
    }
  }
  auto connection = session_bus();
  if (!connection) {
    return std::unexpected(connection.error());
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  GVariant* arguments = g_variant_new("(susss@asa{sv}i)", notification.app_name.c_str(), guint32{0},
                                      notification.icon.c_str(), notification.title.c_str(),
                                      notification.body.c_str(), g_variant_new_strv(nullptr, 0),
                                      &hints, kServerDefaultExpiry);
  GErrorPtr error;
  GVariantPtr reply(
      g_dbus_connection_call_sync(connection->get(), kService, kObjectPath, kInterface, "Notify",
                                  arguments, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
                                  static_cast<gint>(timeout.count()), nullptr, GErrorOut(error)));
  if (!reply) {
    return fail(error ? describe_call_error(*error) : "the desktop notification call failed");
  }
  guint32 id = 0;
  g_variant_get(reply.get(), "(u)", &id);
  return id;
}

}  // namespace sash::plugins
