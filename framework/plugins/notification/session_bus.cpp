#include "framework/plugins/notification/session_bus.h"

#include <string>
#include <utility>
#include <vector>

#include "framework/loop_state.h"

namespace sash::plugins {
namespace {

struct Connector {
  GObjectPtr<GDBusConnection> connection;
  bool connecting = false;
  std::vector<SessionBusReady> waiting;
};

Connector& connector() {
  static Connector instance;
  return instance;
}

void connected(GObject*, GAsyncResult* result, gpointer) {
  detail::guarded([result] {
    Connector& state = connector();
    GErrorPtr error;
    auto connection =
        GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, GErrorOut(error)));
    state.connecting = false;
    Result<GObjectPtr<GDBusConnection>> outcome;
    if (connection) {
      // The shared connection would otherwise end the whole process when the
      // bus goes away.
      g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
      state.connection = connection;
      outcome = connection;
    } else {
      outcome = fail(std::string("no session bus for desktop notifications: ") +
                     (error ? error->message : "unknown error"));
    }
    for (SessionBusReady& ready : std::exchange(state.waiting, {})) {
      ready(outcome);
    }
  });
}

}  // namespace

void request_session_bus(SessionBusReady ready) {
  Connector& state = connector();
  if (state.connection && !g_dbus_connection_is_closed(state.connection.get())) {
    ready(state.connection);
    return;
  }
  state.connection.reset();
  state.waiting.push_back(std::move(ready));
  if (!state.connecting) {
    state.connecting = true;
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, connected, nullptr);
  }
}

}  // namespace sash::plugins
