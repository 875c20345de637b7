/*
 * Plays the desktop notification service on a private bus connection, served by a thread with its
 * own main context. The constructor blocks until that thread has claimed the name or failed, and
 * keeps the outcome as the error text. Incoming calls are handled on the service thread and handed
 * to the test thread through a list guarded by a mutex, with a condition variable to wake waiters.
 * The destructor stops the loop and joins the thread before the connection is closed.
 */
#include "tests/engine/plugins/support/fake_notification_service.h"

#include <gio/gio.h>

#include <future>

#include "framework/glib_ptr.h"

namespace sash::testing {
namespace {

// GDBus checks calls against this description and rejects unknown methods or wrong argument types
// itself, so the handler can unpack the parameters without checking them.
constexpr const char* kIntrospection = R"xml(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>)xml";

}  // namespace

struct NodeInfoDeleter {
  void operator()(GDBusNodeInfo* node) const { g_dbus_node_info_unref(node); }
};

// Members are destroyed in reverse order, so the loop goes before the context it was made from.
// The connection is closed in the destructor body, while the other members still exist.
struct FakeNotificationService::Bus {
  FakeNotificationService* owner = nullptr;
  GMainContextPtr context{g_main_context_new()};
  GMainLoopPtr loop{g_main_loop_new(context.get(), FALSE)};
  GObjectPtr<GDBusConnection> connection;
  std::unique_ptr<GDBusNodeInfo, NodeInfoDeleter> node;
  // Calls held unanswered in Silent mode, so the caller sees no reply.
  std::vector<GObjectPtr<GDBusMethodInvocation>> held;
  // Starts at 1 because the notification specification does not allow 0 as an id. The first two
  // answered calls get 1 and 2; calls held in Silent mode use up none.
  guint32 next_id = 1;

  ~Bus() {
    if (connection) {
      g_dbus_connection_close_sync(connection.get(), nullptr, nullptr);
    }
  }

  // Runs on the service thread. Whatever is not GetServerInformation is taken to be Notify, the
  // only other method described in the XML.
  static void handle_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* method, GVariant* parameters,
                                 GDBusMethodInvocation* invocation, gpointer data) {
    auto* bus = static_cast<Bus*>(data);
    if (g_strcmp0(method, "GetServerInformation") == 0) {
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(ssss)", "fake", "tests", "1", "1.2"));
      return;
    }
    const gchar* app_name = nullptr;
    const gchar* icon = nullptr;
    const gchar* title = nullptr;
    const gchar* body = nullptr;
    // "&s" borrows the strings from parameters without copying, so they are copied into the record
    // before this call returns. The null pointers skip the values the tests don't look at.
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app_name, nullptr, &icon, &title, &body,
                  nullptr, nullptr, nullptr);
    // Recorded before the answer is sent, so a caller that has its reply can rely on the
    // notification being in the list.
    bus->owner->record({app_name, icon, title, body});
    if (bus->owner->mode_ == Mode::Silent) {
      bus->held.push_back(GObjectPtr<GDBusMethodInvocation>::ref(invocation));
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", bus->next_id++));
  }

  // Has to run on the service thread after its context was pushed. Returns an empty string on
  // success and otherwise the reason.
  std::string start() {
    GErrorPtr error;
    GCharPtr address(
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, GErrorOut(error)));
    if (!address) {
      return std::string("no session bus: ") + error->message;
    }
    // A connection of its own, not the shared one from g_bus_get, so closing it leaves other users
    // of the session bus in this process alone. The message bus flag makes GDBus perform the Hello
    // handshake that gives the connection its unique name.
    connection = GObjectPtr<GDBusConnection>::adopt(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, GErrorOut(error)));
    if (!connection) {
      return std::string("cannot connect: ") + error->message;
    }
    // With this on, GLib would end the whole test process when the bus drops the connection.
    g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
    node.reset(g_dbus_node_info_new_for_xml(kIntrospection, nullptr));
    static const GDBusInterfaceVTable vtable{handle_method_call, nullptr, nullptr, {}};
    // The object is registered before the name is requested, so a client that sees the name finds
    // the object behind it. An id of 0 means failure.
    if (g_dbus_connection_register_object(connection.get(), "/org/freedesktop/Notifications",
                                          node->interfaces[0], &vtable, this, nullptr,
                                          nullptr) == 0) {
      return "cannot register the object";
    }
    // Without this flag the bus would queue the request behind a current owner. With it, a name
    // already held gives a result other than 1, and start reports it as taken.
    constexpr guint32 kDoNotQueue = 4;
    GVariantPtr reply(g_dbus_connection_call_sync(
        connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", kDoNotQueue),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, GErrorOut(error)));
    if (!reply) {
      return std::string("cannot request the name: ") + error->message;
    }
    guint32 result = 0;
    g_variant_get(reply.get(), "(u)", &result);
    constexpr guint32 kPrimaryOwner = 1;
    return result == kPrimaryOwner ? "" : "the name is taken";
  }
};

FakeNotificationService::FakeNotificationService(Mode mode)
    : mode_(mode), bus_(std::make_unique<Bus>()) {
  bus_->owner = this;
  std::promise<std::string> started;
  auto outcome = started.get_future();
  // Started in the constructor body, when every member exists, including the mutex and the list
  // declared after the thread.
  thread_ = std::thread([this, &started] {
    // GDBus delivers calls to the context that is the thread default at registration. Without this
    // push they would go to the global default context, which this thread never runs.
    g_main_context_push_thread_default(bus_->context.get());
    std::string error = bus_->start();
    const bool serving = error.empty();
    started.set_value(std::move(error));
    // After a failed start the loop never runs and the thread simply ends, so the destructor's
    // join still returns.
    if (serving) {
      g_main_loop_run(bus_->loop.get());
    }
    g_main_context_pop_thread_default(bus_->context.get());
  });
  error_ = outcome.get();
}

FakeNotificationService::~FakeNotificationService() {
  // The constructor can return before the loop has begun running, and a direct quit at that moment
  // would be lost. A source queued on the context waits until the loop runs it.
  g_main_context_invoke(
      bus_->context.get(),
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      bus_->loop.get());
  // The service thread uses the bus, the mutex and the list, so it must be gone before those
  // members are destroyed.
  thread_.join();
}

void FakeNotificationService::record(ReceivedNotification notification) {
  {
    std::lock_guard lock(mutex_);
    received_.push_back(std::move(notification));
  }
  // Notified after the lock is released, so a woken waiter does not block on it at once.
  arrived_.notify_all();
}

// Returns a copy made under the lock, because the service thread may still append. It holds
// everything since construction, not just what is new, and fewer than count entries after a
// timeout.
std::vector<ReceivedNotification> FakeNotificationService::wait_for(
    std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  arrived_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
  return received_;
}

}  // namespace sash::testing
