#pragma once

// A bounded multi-producer, single-consumer channel. Sending never blocks: a
// full or closed channel hands the message back. The receiver blocks, with or
// without a deadline.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

template <class T>
struct TrySendError {
  enum class Kind { Full, Closed };
  Kind kind;
  T message;
};

enum class RecvTimeoutError { Timeout, Closed };

namespace channel_detail {

template <class T>
struct State {
  explicit State(std::size_t capacity) : capacity(capacity) {}

  std::mutex mutex;
  std::condition_variable readable;
  std::deque<T> queue;
  const std::size_t capacity;
  std::size_t senders = 1;
  bool receiver_alive = true;
};

}  // namespace channel_detail

template <class T>
class Sender;
template <class T>
class Receiver;
template <class T>
std::pair<Sender<T>, Receiver<T>> bounded_channel(std::size_t capacity);

template <class T>
class Sender {
 public:
  Sender(const Sender& other) : state_(other.state_) { attach(); }
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(const Sender& other) {
    if (this != &other) {
      detach();
      state_ = other.state_;
      attach();
    }
    return *this;
  }
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      detach();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Sender() { detach(); }

  std::expected<void, TrySendError<T>> try_send(T message) {
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_alive) {
        return std::unexpected(TrySendError<T>{TrySendError<T>::Kind::Closed, std::move(message)});
      }
      if (state_->queue.size() >= state_->capacity) {
        return std::unexpected(TrySendError<T>{TrySendError<T>::Kind::Full, std::move(message)});
      }
      state_->queue.push_back(std::move(message));
    }
    state_->readable.notify_one();
    return {};
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> bounded_channel(std::size_t);

  explicit Sender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}

  void attach() {
    if (state_) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
  }
  void detach() {
    if (!state_) {
      return;
    }
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) {
      state_->readable.notify_all();
    }
    state_.reset();
  }

  std::shared_ptr<channel_detail::State<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // Blocks until a message arrives; nullopt once every sender is gone and the
  // queue is empty.
  std::optional<T> recv() {
    std::unique_lock lock(state_->mutex);
    state_->readable.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    return pop(lock);
  }

  std::expected<T, RecvTimeoutError> recv_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(state_->mutex);
    const bool ready = state_->readable.wait_until(
        lock, deadline, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (!ready) {
      return std::unexpected(RecvTimeoutError::Timeout);
    }
    if (auto message = pop(lock)) {
      return std::move(*message);
    }
    return std::unexpected(RecvTimeoutError::Closed);
  }

  template <class Rep, class Period>
  std::expected<T, RecvTimeoutError> recv_for(std::chrono::duration<Rep, Period> timeout) {
    return recv_until(std::chrono::steady_clock::now() + timeout);
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> bounded_channel(std::size_t);

  explicit Receiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}

  std::optional<T> pop(std::unique_lock<std::mutex>&) {
    if (state_->queue.empty()) {
      return std::nullopt;
    }
    T message = std::move(state_->queue.front());
    state_->queue.pop_front();
    return message;
  }

  void close() {
    if (!state_) {
      return;
    }
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->queue);
    }
    state_.reset();
  }

  std::shared_ptr<channel_detail::State<T>> state_;
};

// A capacity of zero is raised to one: a channel that holds nothing could
// never carry a message.
template <class T>
std::pair<Sender<T>, Receiver<T>> bounded_channel(std::size_t capacity) {
  auto state = std::make_shared<channel_detail::State<T>>(capacity == 0 ? 1 : capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace platform
