#pragma once

// A stand-in for the hosted product on 127.0.0.1, served from a thread of its
// own until it is destroyed: every request gets the current page, except a
// GET of /beacon, which a page sends to say when something happened (its
// query carries what) and which is answered with 204.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace corvane::bench {

struct Beacon {
  std::string query;
  std::chrono::steady_clock::time_point arrived;
};

class HostedServer {
 public:
  static std::expected<std::unique_ptr<HostedServer>, std::string> start(std::uint16_t port);

  HostedServer(const HostedServer&) = delete;
  HostedServer& operator=(const HostedServer&) = delete;
  ~HostedServer();

  std::string url() const;

  // The page that every other request gets from now on.
  void set_page(std::string html);
  // Forgets the beacons received so far.
  void clear_beacons();
  // The query of the next beacon, with the time it arrived; nothing when
  // none arrives before the deadline.
  std::optional<Beacon> next_beacon(std::chrono::steady_clock::time_point deadline);

 private:
  HostedServer(int listen_fd, int wake_read_fd, int wake_write_fd, std::uint16_t port);
  struct Connection;
  void serve();
  bool advance(Connection& connection);
  std::string answer(const std::string& request);

  int listen_fd_;
  int wake_read_fd_;
  int wake_write_fd_;
  std::uint16_t port_;
  std::mutex mutex_;
  std::condition_variable beacon_arrived_;
  std::string page_;
  std::deque<Beacon> beacons_;
  std::thread thread_;
};

}  // namespace corvane::bench
