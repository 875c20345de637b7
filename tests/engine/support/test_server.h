#pragma once

// A small HTTP server on 127.0.0.1 for engine tests, serving fixed responses
// by path from its own thread (libsoup's SoupServer on a private main
// context). Start it inside the scenario's process, not before a fork.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/scheme.h"

namespace sash::test {

class TestServer {
 public:
  TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;
  ~TestServer();

  // Thread-safe. Paths without a route answer 404.
  void route(std::string path, UriSchemeResponse response);
  // A text/html page.
  void page(std::string path, std::string html);

  std::uint16_t port() const noexcept { return port_; }
  // "http://127.0.0.1:<port><path>"
  std::string url(std::string_view path) const;
  // Every requested path, in order.
  std::vector<std::string> requests() const;

  struct Loop;

 private:
  std::unique_ptr<Loop> loop_;
  std::uint16_t port_ = 0;
};

}  // namespace sash::test
