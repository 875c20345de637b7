/*
 * Answers HTTP requests on the loopback address from a table of fixed routes and logs the method
 * of each request under its path. The constructor registers one handler for all paths with this
 * object as its data, so the object must stay in place while the server can still call back.
 * Requests are dispatched from the main loop, so a test sees them only while it iterates that
 * loop.
 */
#include "tests/engine/pages/local_http_server.h"

#include <algorithm>

namespace corvane::pages_test {

LocalHttpServer::LocalHttpServer()
    : server_(static_cast<SoupServer*>(g_object_new(SOUP_TYPE_SERVER, nullptr))) {
  soup_server_add_handler(server_.get(), nullptr, &LocalHttpServer::handle, this, nullptr);
}

// With port 0 the system picks one, so the bound port is read back from the first URI. stop()
// leaves port_ as it is, which lets a caller listen on it again.
bool LocalHttpServer::listen(std::uint16_t port) {
  GObjectHandle<GSocketAddress> address(g_inet_socket_address_new_from_string("127.0.0.1", port));
  GError* raw_error = nullptr;
  const bool listening = soup_server_listen(server_.get(), address.get(),
                                            static_cast<SoupServerListenOptions>(0), &raw_error);
  GErrorHandle error(raw_error);
  if (!listening) {
    return false;
  }
  GSList* uris = soup_server_get_uris(server_.get());
  port_ = uris != nullptr
              ? static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)))
              : 0;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return port_ != 0;
}

void LocalHttpServer::stop() {
  soup_server_disconnect(server_.get());
}

std::string LocalHttpServer::origin() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

// Each logged method ends in one space: "HEAD GET " counts as 2.
int LocalHttpServer::requests(const std::string& path) const {
  const std::string seen = methods(path);
  return static_cast<int>(std::count(seen.begin(), seen.end(), ' '));
}

std::string LocalHttpServer::methods(const std::string& path) const {
  const auto found = methods_.find(path);
  return found == methods_.end() ? "" : found->second;
}

void LocalHttpServer::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                             gpointer self) {
  auto& server = *static_cast<LocalHttpServer*>(self);
  server.methods_[path] += std::string(soup_server_message_get_method(message)) + " ";
  const auto found = server.routes_.find(path);
  const Route route = found != server.routes_.end()
                          ? found->second
                          : Route{.status = 404, .content_type = "text/plain", .body = "not found"};
  // The request is already logged here, so a held one still counts.
  if (route.hold) {
    soup_server_message_pause(message);
    return;
  }
  soup_server_message_set_status(message, static_cast<guint>(route.status), nullptr);
  soup_server_message_set_response(message, route.content_type.c_str(), SOUP_MEMORY_COPY,
                                   route.body.data(), route.body.size());
}

}  // namespace corvane::pages_test
