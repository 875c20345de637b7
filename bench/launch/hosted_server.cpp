/*
 * Serves HTTP on the loopback address from one thread that watches its sockets with poll. serve
 * accepts connections and calls advance on those that are ready; advance collects the request,
 * gets the response from answer and sends it in as many steps as the socket needs. answer queues a
 * beacon or returns the page under mutex_, which also guards set_page, clear_beacons and
 * next_beacon on the callers' threads. Closing the write end of a pipe ends the thread.
 */
#include "bench/launch/hosted_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace corvane::bench {
namespace {

constexpr std::string_view kDefaultPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>hosted</title></head>"
    "<body><h1>hosted</h1><p>A small page for the benchmarks.</p></body></html>";

std::string response(std::string_view status, std::string_view body) {
  std::string text = "HTTP/1.1 " + std::string(status) +
                     "\r\n"
                     "Content-Type: text/html; charset=utf-8\r\n"
                     "Cache-Control: no-store\r\n"
                     "Access-Control-Allow-Origin: *\r\n"
                     "Connection: close\r\n"
                     "Content-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n";
  text += body;
  return text;
}

// "GET /beacon?x=1 HTTP/1.1" gives "/beacon?x=1".
std::string_view request_target(std::string_view request) {
  const std::size_t start = request.find(' ');
  if (start == std::string_view::npos) {
    return {};
  }
  const std::size_t end = request.find(' ', start + 1);
  // In the example above the spaces are at 3 and 15, so the length is 15 - 3 - 1 = 11. Without a
  // second space the rest of the text is taken.
  return request.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
}

std::string errno_text(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

// One accepted connection: read up to the end of the request head, answer,
// close. Bodies are not read; the answer does not depend on them.
struct HostedServer::Connection {
  // Not closed by this struct: serve closes it when advance returns false or the loop ends.
  int fd;
  std::string request;
  // Empty while the request is still being read; once filled, the connection only writes. written
  // counts the bytes of it already sent.
  std::string pending;
  std::size_t written = 0;
};

// Returns false when the connection is done with.
bool HostedServer::advance(Connection& connection) {
  if (connection.pending.empty()) {
    char buffer[4096];
    const ssize_t got = ::read(connection.fd, buffer, sizeof buffer);
    // A read of 0 means the peer has closed. EAGAIN and EINTR only mean trying again after the
    // next poll.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
      return false;
    }
    if (got > 0) {
      connection.request.append(buffer, static_cast<std::size_t>(got));
    }
    // The search covers all the text so far, so an end mark split between two reads is found. A
    // head that reaches 65,536 bytes without one ends the connection.
    if (connection.request.find("\r\n\r\n") == std::string::npos) {
      return connection.request.size() < 64 * 1024;
    }
    connection.pending = answer(connection.request);
  }
  // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE could end the
  // process.
  const ssize_t sent = ::send(connection.fd, connection.pending.data() + connection.written,
                              connection.pending.size() - connection.written, MSG_NOSIGNAL);
  if (sent < 0) {
    return errno == EAGAIN || errno == EINTR;
  }
  connection.written += static_cast<std::size_t>(sent);
  // A partial send keeps the connection for the next POLLOUT. After the last byte the result is
  // false, and serve closes it as the Connection header announced.
  return connection.written < connection.pending.size();
}

std::string HostedServer::answer(const std::string& request) {
  const std::string_view target = request_target(request);
  std::lock_guard lock(mutex_);
  if (request.starts_with("GET ") && target.starts_with("/beacon")) {
    // "/beacon?12.5" queues "12.5"; without a '?' the beacon is still queued, with an empty query.
    const std::size_t query = target.find('?');
    beacons_.push_back({std::string(query == std::string_view::npos ? std::string_view{}
                                                                    : target.substr(query + 1)),
                        std::chrono::steady_clock::now()});
    beacon_arrived_.notify_all();
    return response("204 No Content", {});
  }
  return response("200 OK", page_);
}

void HostedServer::set_page(std::string html) {
  std::lock_guard lock(mutex_);
  page_ = std::move(html);
}

void HostedServer::clear_beacons() {
  std::lock_guard lock(mutex_);
  beacons_.clear();
}

// Beacons come out in order of arrival. One that is already queued is returned even if the
// deadline has passed.
std::optional<Beacon> HostedServer::next_beacon(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  if (!beacon_arrived_.wait_until(lock, deadline, [this] { return !beacons_.empty(); })) {
    return std::nullopt;
  }
  Beacon beacon = std::move(beacons_.front());
  beacons_.pop_front();
  return beacon;
}

std::expected<std::unique_ptr<HostedServer>, std::string> HostedServer::start(std::uint16_t port) {
  // Non-blocking, so that the accept loop in serve ends when no connection is waiting.
  const int listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd < 0) {
    return std::unexpected(errno_text("socket"));
  }
  // Lets a new run bind the fixed port while connections of the previous one are still in
  // TIME_WAIT.
  const int on = 1;
  ::setsockopt(listen_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listen_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd, 64) != 0) {
    // The text is made before close, which may change errno.
    std::string error = errno_text("listening on 127.0.0.1:" + std::to_string(port));
    ::close(listen_fd);
    return std::unexpected(std::move(error));
  }
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    std::string error = errno_text("pipe");
    ::close(listen_fd);
    return std::unexpected(std::move(error));
  }
  return std::unique_ptr<HostedServer>(new HostedServer(listen_fd, wake[0], wake[1], port));
}

// thread_ is declared last in the class, so the other members, the mutex and queue included, are
// constructed before serve starts using them.
HostedServer::HostedServer(int listen_fd, int wake_read_fd, int wake_write_fd, std::uint16_t port)
    : listen_fd_(listen_fd),
      wake_read_fd_(wake_read_fd),
      wake_write_fd_(wake_write_fd),
      port_(port),
      page_(kDefaultPage),
      thread_([this] { serve(); }) {}

// Closing the write end wakes poll through the read end. The join has to come before the other two
// closes, since the thread still polls those descriptors.
HostedServer::~HostedServer() {
  ::close(wake_write_fd_);
  thread_.join();
  ::close(wake_read_fd_);
  ::close(listen_fd_);
}

std::string HostedServer::url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void HostedServer::serve() {
  std::vector<Connection> connections;
  for (;;) {
    // Slot 0 is the wake pipe, slot 1 the listener, and connection i is at i + 2.
    std::vector<pollfd> watched{{wake_read_fd_, POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    for (const Connection& connection : connections) {
      watched.push_back(
          {connection.fd, static_cast<short>(connection.pending.empty() ? POLLIN : POLLOUT), 0});
    }
    if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) {
      break;
    }
    // Any event counts, because closing the other end reports POLLHUP, not POLLIN.
    if (watched[0].revents != 0) {
      break;
    }
    // Going backwards, an erase moves only connections that were already handled, so the remaining
    // indexes still match watched.
    for (std::size_t i = connections.size(); i-- > 0;) {
      if (watched[i + 2].revents != 0 && !advance(connections[i])) {
        ::close(connections[i].fd);
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    // Accepting comes after the loop above because new connections have no slot in watched until
    // the next round.
    if (watched[1].revents & POLLIN) {
      for (int fd;
           (fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
        connections.push_back({fd, {}, {}, 0});
      }
    }
  }
  for (const Connection& connection : connections) {
    ::close(connection.fd);
  }
}

}  // namespace corvane::bench
