#include "framework/plugins/notification/session_bus.h"

#include <string>
#include <utility>
#include <vector>

#include "framework/loop_state.h"

namespace sash::plugins {
namespace {

struct Connector {
  GObjectPtr<GDBusConnection> connection;
  // Set from the start of an attempt until its answer has come.
  GObjectPtr<GCancellable> attempt;
  GSourcePtr deadline;
  // The attempt was cancelled for taking too long; its waiters have been told.
  bool timed_out = false;
  std::vector<SessionBusReady> waiting;
};

Connector& connector() {
  static Connector instance;
  return instance;
}

void answer_waiting(Connector& state, const Result<GObjectPtr<GDBusConnection>>& outcome) {
  for (SessionBusReady& ready : std::exchange(state.waiting, {})) {
    ready(outcome);
  }
}

void start_attempt(Connector& state);

gboolean connect_deadline_passed(gpointer) {
  detail::guarded([] {
    Connector& state = connector();
    state.deadline.reset();
    state.timed_out = true;
    // The attempt stays in progress until GLib answers the cancel: a new one
    // started before that would get the same half-made shared connection.
    g_cancellable_cancel(state.attempt.get());
    answer_waiting(state, fail(NOTIFICATION_SERVICE_TIMED_OUT));
  });
  return G_SOURCE_REMOVE;
}

void connected(GObject*, GAsyncResult* result, gpointer) {
  detail::guarded([result] {
    Connector& state = connector();
    GErrorPtr error;
    auto connection =
        GObjectPtr<GDBusConnection>::adopt(g_bus_get_finish(result, GErrorOut(error)));
    state.attempt.reset();
    if (GSourcePtr deadline = std::move(state.deadline)) {
      g_source_destroy(deadline.get());
    }
    const bool timed_out = std::exchange(state.timed_out, false);
    if (connection) {
      // The shared connection would otherwise end the whole process when the
      // bus goes away. It is the process-wide one, so this holds for every
      // other user of the session bus in the process too.
      g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
      state.connection = connection;
      answer_waiting(state, connection);
    } else if (!timed_out) {
      answer_waiting(state, fail(std::string("no session bus for desktop notifications: ") +
                                 (error ? error->message : "unknown error")));
    } else if (!state.waiting.empty()) {
      // Requests that came after the time-out get an attempt of their own.
      start_attempt(state);
    }
  });
}

void start_attempt(Connector& state) {
  state.attempt = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  state.deadline.reset(
      g_timeout_source_new(static_cast<guint>(SESSION_BUS_CONNECT_TIMEOUT.count())));
  g_source_set_name(state.deadline.get(), "sash session bus connect deadline");
  g_source_set_callback(state.deadline.get(), connect_deadline_passed, nullptr, nullptr);
  g_source_attach(state.deadline.get(), g_main_context_get_thread_default());
  g_bus_get(G_BUS_TYPE_SESSION, state.attempt.get(), connected, nullptr);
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
  if (!state.attempt) {
    start_attempt(state);
  }
}

}  // namespace sash::plugins
