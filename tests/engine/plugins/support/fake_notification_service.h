#pragma once

// The freedesktop notification service for tests: owns
// org.freedesktop.Notifications on the session bus from a thread of its own
// and records every Notify call. In `Silent` mode it never answers, like a
// hung service.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sash::testing {

struct ReceivedNotification {
  std::string app_name;
  std::string icon;
  std::string title;
  std::string body;
};

class FakeNotificationService {
 public:
  enum class Mode { Answer, Silent };

  explicit FakeNotificationService(Mode mode = Mode::Answer);
  FakeNotificationService(const FakeNotificationService&) = delete;
  FakeNotificationService& operator=(const FakeNotificationService&) = delete;
  // Leaves the bus, which releases the name.
  ~FakeNotificationService();

  // Empty once the service owns its name; otherwise why it does not.
  const std::string& error() const { return error_; }

  // Waits until at least `count` notifications arrived or the timeout passed.
  std::vector<ReceivedNotification> wait_for(std::size_t count, std::chrono::milliseconds timeout);

  struct Bus;

 private:
  friend struct Bus;
  void record(ReceivedNotification notification);

  Mode mode_;
  std::string error_;
  std::unique_ptr<Bus> bus_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<ReceivedNotification> received_;
};

}  // namespace sash::testing
