#pragma once

// A bounded multi-producer, single-consumer channel. Its slots are allocated
// once, when the channel is made. Sending never blocks and never waits on
// another sender: a full or closed channel hands the message back. The
// receiver blocks, with or without a deadline.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

template <class T>
struct TrySendError {
  enum class Kind { Full, Closed };
  Kind kind;
  T message;
};

enum class RecvTimeoutError { Timeout, Closed };

namespace channel_detail {

// A ring of slots, each with a sequence number that says whose turn it is:
// seq == position means free for the sender that claimed that position,
// seq == position + 1 means filled and ready for the receiver.
template <class T>
class Ring {
 public:
  explicit Ring(std::size_t capacity) : slots_(capacity) {
    for (std::size_t i = 0; i < capacity; ++i) {
      slots_[i].seq.store(i, std::memory_order_relaxed);
    }
  }
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;
  ~Ring() {
    while (pop()) {
    }
  }

  // False when every slot is taken; the message is then left untouched.
  bool push(T& message) {
    std::size_t pos = tail_.load(std::memory_order_relaxed);
    while (true) {
      Slot& slot = slots_[pos % slots_.size()];
      const std::size_t seq = slot.seq.load(std::memory_order_acquire);
      const auto diff = static_cast<std::ptrdiff_t>(seq - pos);
      if (diff == 0) {
        if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          ::new (slot.storage) T(std::move(message));
          // seq_cst: pairs with the receiver's parked flag (see wake_receiver).
          slot.seq.store(pos + 1, std::memory_order_seq_cst);
          return true;
        }
      } else if (diff < 0) {
        return false;
      } else {
        pos = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  // Only the one receiver pops.
  std::optional<T> pop() {
    Slot& slot = slots_[head_ % slots_.size()];
    if (slot.seq.load(std::memory_order_seq_cst) != head_ + 1) {
      return std::nullopt;
    }
    T* stored = std::launder(reinterpret_cast<T*>(slot.storage));
    std::optional<T> message(std::move(*stored));
    stored->~T();
    slot.seq.store(head_ + slots_.size(), std::memory_order_release);
    ++head_;
    return message;
  }

 private:
  struct Slot {
    std::atomic<std::size_t> seq{0};
    alignas(T) unsigned char storage[sizeof(T)];
  };

  std::vector<Slot> slots_;
  alignas(64) std::atomic<std::size_t> tail_{0};
  alignas(64) std::size_t head_ = 0;
};

template <class T>
struct State {
  explicit State(std::size_t capacity) : ring(capacity) {}

  Ring<T> ring;
  std::atomic<std::size_t> senders{1};
  std::atomic<bool> receiver_alive{true};

  // The receiver parks here; senders take the lock only while it is parked.
  std::mutex park_mutex;
  std::condition_variable readable;
  std::atomic<bool> receiver_parked{false};

  // The sender's filled slot and the receiver's parked flag are both seq_cst,
  // so either the sender sees the flag, or the receiver's last look before
  // parking sees the message.
  void wake_receiver() {
    if (receiver_parked.load(std::memory_order_seq_cst)) {
      { std::lock_guard lock(park_mutex); }
      readable.notify_one();
    }
  }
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
    using Kind = typename TrySendError<T>::Kind;
    if (!state_->receiver_alive.load(std::memory_order_acquire)) {
      return std::unexpected(TrySendError<T>{Kind::Closed, std::move(message)});
    }
    if (!state_->ring.push(message)) {
      return std::unexpected(TrySendError<T>{Kind::Full, std::move(message)});
    }
    state_->wake_receiver();
    return {};
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> bounded_channel(std::size_t);

  explicit Sender(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}

  void attach() {
    if (state_) {
      state_->senders.fetch_add(1, std::memory_order_relaxed);
    }
  }
  void detach() {
    if (!state_) {
      return;
    }
    if (state_->senders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      { std::lock_guard lock(state_->park_mutex); }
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
    auto result = wait(std::nullopt);
    if (result) {
      return std::move(*result);
    }
    return std::nullopt;
  }

  std::expected<T, RecvTimeoutError> recv_until(std::chrono::steady_clock::time_point deadline) {
    return wait(deadline);
  }

  template <class Rep, class Period>
  std::expected<T, RecvTimeoutError> recv_for(std::chrono::duration<Rep, Period> timeout) {
    return recv_until(std::chrono::steady_clock::now() + timeout);
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> bounded_channel(std::size_t);

  explicit Receiver(std::shared_ptr<channel_detail::State<T>> state) : state_(std::move(state)) {}

  std::expected<T, RecvTimeoutError> wait(
      std::optional<std::chrono::steady_clock::time_point> deadline) {
    auto& state = *state_;
    if (auto message = state.ring.pop()) {
      return std::move(*message);
    }
    std::unique_lock lock(state.park_mutex);
    while (true) {
      state.receiver_parked.store(true, std::memory_order_seq_cst);
      if (auto message = state.ring.pop()) {
        state.receiver_parked.store(false, std::memory_order_relaxed);
        return std::move(*message);
      }
      if (state.senders.load(std::memory_order_acquire) == 0) {
        state.receiver_parked.store(false, std::memory_order_relaxed);
        if (auto message = state.ring.pop()) {
          return std::move(*message);
        }
        return std::unexpected(RecvTimeoutError::Closed);
      }
      if (!deadline) {
        state.readable.wait(lock);
      } else if (state.readable.wait_until(lock, *deadline) == std::cv_status::timeout) {
        state.receiver_parked.store(false, std::memory_order_relaxed);
        if (auto message = state.ring.pop()) {
          return std::move(*message);
        }
        return std::unexpected(RecvTimeoutError::Timeout);
      }
    }
  }

  void close() {
    if (!state_) {
      return;
    }
    state_->receiver_alive.store(false, std::memory_order_release);
    while (state_->ring.pop()) {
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
