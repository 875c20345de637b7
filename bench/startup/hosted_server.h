#pragma once

// A stand-in for the hosted product: answers every request on 127.0.0.1 with
// one small page, from a thread of its own, until it is destroyed.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <thread>

namespace corvane::bench {

class HostedServer {
 public:
  static std::expected<std::unique_ptr<HostedServer>, std::string> start(std::uint16_t port);

  HostedServer(const HostedServer&) = delete;
  HostedServer& operator=(const HostedServer&) = delete;
  ~HostedServer();

  std::string url() const;

 private:
  HostedServer(int listen_fd, int wake_read_fd, int wake_write_fd, std::uint16_t port);
  void serve();

  int listen_fd_;
  int wake_read_fd_;
  int wake_write_fd_;
  std::uint16_t port_;
  std::thread thread_;
};

}  // namespace corvane::bench
