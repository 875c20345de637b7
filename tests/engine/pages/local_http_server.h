#pragma once

// A small HTTP server on 127.0.0.1 that runs on the test's main loop and
// answers each path with a fixed response (404 for unknown paths).

#include <libsoup/soup.h>

#include <cstdint>
#include <map>
#include <string>

#include "tests/engine/pages/glib_handle.h"

namespace corvane::pages_test {

struct Route {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
  // Never answered: the request stays open until the server goes away.
  bool hold = false;
};

class LocalHttpServer {
 public:
  LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Listens on the given port (0: any free port); returns false on failure.
  bool listen(std::uint16_t port = 0);
  // Closes the port: connections are refused until listen() again.
  void stop();

  void route(const std::string& path, Route route) { routes_[path] = std::move(route); }
  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string origin() const;
  // Requests of that path so far, and their methods in order.
  int requests(const std::string& path) const;
  std::string methods(const std::string& path) const;

 private:
  static void handle(SoupServer* server, SoupServerMessage* message, const char* path,
                     GHashTable* query, gpointer self);

  GObjectHandle<SoupServer> server_;
  std::map<std::string, Route> routes_;
  std::map<std::string, std::string> methods_;
  std::uint16_t port_ = 0;
};

}  // namespace corvane::pages_test
