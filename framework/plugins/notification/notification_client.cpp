/*
 * Sends one Notify call over the session bus and reports its outcome through a callback, racing
 * the bus connection and the call against a single deadline. post_notification starts the deadline
 * source and asks for the bus; call_notify then sends the request and notify_answered reads the
 * reply. These paths meet in Pending::settle, where the first outcome wins and later ones are
 * ignored. The steps share one reference-counted Pending, which lives as long as the deadline
 * source or the call holds it.
 */
#include "framework/plugins/notification/notification_client.h"

#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "framework/glib_ptr.h"
#include "framework/loop_state.h"
#include "framework/plugins/notification/session_bus.h"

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
    return NOTIFICATION_SERVICE_TIMED_OUT;
  }
  return std::string("the desktop notification service refused the notification: ") + error.message;
}

// One notification on its way. The deadline source and the bus call each hold
// it; it settles once, and settling removes the deadline and cancels the call.
struct Pending {
  DesktopNotification notification;
  NotificationPosted posted;
  std::chrono::steady_clock::time_point deadline;
  GObjectPtr<GCancellable> cancellable = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  GSourcePtr deadline_source;
  bool settled = false;

  void settle(Result<std::uint32_t> outcome) {
    // Cancelling the call below still leads to notify_answered, whose late error ends here.
    if (settled) {
      return;
    }
    settled = true;
    // Destroying the source drops its reference to this object, so whoever calls settle must hold
    // one of their own.
    if (GSourcePtr source = std::move(deadline_source)) {
      g_source_destroy(source.get());
    }
    g_cancellable_cancel(cancellable.get());
    posted(std::move(outcome));
  }
};

using PendingPtr = std::shared_ptr<Pending>;

gboolean deadline_passed(gpointer data) {
  detail::guarded(
      [data] { (*static_cast<PendingPtr*>(data))->settle(fail(NOTIFICATION_SERVICE_TIMED_OUT)); });
  // settle has normally destroyed the source by now; removing it again does no harm.
  return G_SOURCE_REMOVE;
}

void forget_pending(gpointer data) {
  delete static_cast<PendingPtr*>(data);
}

void notify_answered(GObject* connection, GAsyncResult* result, gpointer data) {
  // Takes back the reference that call_notify allocated, so it is released on every way out.
  std::unique_ptr<PendingPtr> pending(static_cast<PendingPtr*>(data));
  detail::guarded([&] {
    GErrorPtr error;
    GVariantPtr reply(
        g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, GErrorOut(error)));
    if (!reply) {
      (*pending)->settle(
          fail(error ? describe_call_error(*error) : "the desktop notification call failed"));
      return;
    }
    guint32 id = 0;
    // The call named "(u)" as its reply type, so GDBus has already turned a reply of another shape
    // into an error.
    g_variant_get(reply.get(), "(u)", &id);
    (*pending)->settle(id);
  });
}

void call_notify(const PendingPtr& pending, GDBusConnection* connection) {
  const DesktopNotification& notification = pending->notification;
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  // The id 0 asks for a new notification instead of replacing one; the empty string array means no
  // actions, and the hints stay empty. The call takes over the floating arguments.
  GVariant* arguments = g_variant_new("(susss@asa{sv}i)", notification.app_name.c_str(), guint32{0},
                                      notification.icon.c_str(), notification.title.c_str(),
                                      notification.body.c_str(), g_variant_new_strv(nullptr, 0),
                                      &hints, kServerDefaultExpiry);
  // The call's own time-out ends GDBus's wait for the reply with the deadline.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      pending->deadline - std::chrono::steady_clock::now());
  // With a 5000 ms timeout and a bus that took 1200 ms, 3800 ms remain. A deadline already passed
  // is raised to 1, because -1 would select GDBus's default time-out.
  const auto call_timeout =
      static_cast<gint>(std::max<std::chrono::milliseconds::rep>(left.count(), 1));
  g_dbus_connection_call(connection, kService, kObjectPath, kInterface, "Notify", arguments,
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, call_timeout,
                         pending->cancellable.get(), notify_answered, new PendingPtr(pending));
}

}  // namespace

void post_notification(const DesktopNotification& notification, std::chrono::milliseconds timeout,
                       NotificationPosted posted) {
  // D-Bus strings must be UTF-8 without null bytes, and this check rejects both problems before
  // any Variant is built. On failure, posted runs before this function returns.
  for (const std::string* text :
       {&notification.app_name, &notification.title, &notification.body, &notification.icon}) {
    if (!g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr)) {
      posted(fail("a notification text is not valid UTF-8"));
      return;
    }
  }
  auto pending = std::make_shared<Pending>();
  pending->notification = notification;
  pending->posted = std::move(posted);
  pending->deadline = std::chrono::steady_clock::now() + timeout;
  pending->deadline_source.reset(g_timeout_source_new(static_cast<guint>(timeout.count())));
  g_source_set_name(pending->deadline_source.get(), "sash notification deadline");
  // The source owns a reference to Pending while Pending owns the source. settle breaks this
  // cycle, and forget_pending frees the source's reference.
  g_source_set_callback(pending->deadline_source.get(), deadline_passed, new PendingPtr(pending),
                        forget_pending);
  // Attached to the calling thread's context, so the deadline fires only while that context is
  // being run.
  g_source_attach(pending->deadline_source.get(), g_main_context_get_thread_default());
  // Waits for the bus without keeping the notification alive: one that timed
  // out is gone by the time a late connection arrives.
  request_session_bus([weak = std::weak_ptr<Pending>(pending)](auto connection) {
    PendingPtr pending = weak.lock();
    // Covers a notification that settled but is still held elsewhere; no call may start for it.
    if (!pending || pending->settled) {
      return;
    }
    if (!connection) {
      pending->settle(std::unexpected(connection.error()));
      return;
    }
    call_notify(pending, connection->get());
  });
}

}  // namespace sash::plugins
