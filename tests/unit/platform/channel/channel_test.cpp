#include "platform/channel/channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::RecvTimeoutError;
using platform::TrySendError;

TEST(ChannelTest, FullChannelHandsTheMessageBack) {
  auto [tx, rx] = platform::bounded_channel<std::string>(2);
  ASSERT_TRUE(tx.try_send("a"));
  ASSERT_TRUE(tx.try_send("b"));
  auto full = tx.try_send("c");
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().kind, TrySendError<std::string>::Kind::Full);
  EXPECT_EQ(full.error().message, "c");
  EXPECT_EQ(rx.recv(), "a");
  EXPECT_TRUE(tx.try_send("c"));
}

TEST(ChannelTest, ClosedChannelHandsTheMessageBackAndDropsQueued) {
  auto [tx, rx] = platform::bounded_channel<std::shared_ptr<int>>(4);
  auto queued = std::make_shared<int>(1);
  ASSERT_TRUE(tx.try_send(queued));
  { auto gone = std::move(rx); }
  EXPECT_EQ(queued.use_count(), 1) << "closing must release queued messages";
  auto closed = tx.try_send(std::make_shared<int>(7));
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().kind, TrySendError<std::shared_ptr<int>>::Kind::Closed);
  ASSERT_TRUE(closed.error().message);
  EXPECT_EQ(*closed.error().message, 7);
}

TEST(ChannelTest, ReceiveWithDeadlineTimesOut) {
  auto [tx, rx] = platform::bounded_channel<int>(1);
  const auto start = std::chrono::steady_clock::now();
  auto result = rx.recv_for(50ms);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), RecvTimeoutError::Timeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(ChannelTest, ReceiveReportsClosedOnceSendersAreGoneAndQueueIsEmpty) {
  auto [tx, rx] = platform::bounded_channel<int>(2);
  ASSERT_TRUE(tx.try_send(5));
  { auto gone = std::move(tx); }
  EXPECT_EQ(rx.recv(), 5);
  EXPECT_EQ(rx.recv(), std::nullopt);
  auto timed = rx.recv_for(1s);
  ASSERT_FALSE(timed);
  EXPECT_EQ(timed.error(), RecvTimeoutError::Closed);
}

TEST(ChannelTest, BlockedReceiverWakesWhenLastSenderLeaves) {
  auto [tx, rx] = platform::bounded_channel<int>(1);
  auto copy = tx;
  std::thread leaver([sender = std::move(tx), other = std::move(copy)]() mutable {
    std::this_thread::sleep_for(20ms);
    { auto a = std::move(sender); }
    { auto b = std::move(other); }
  });
  EXPECT_EQ(rx.recv(), std::nullopt);
  leaver.join();
}

// Ping-pong makes the receiver park before nearly every message, so a lost
// wake-up shows as a timeout.
TEST(ChannelTest, ParkedReceiverNeverMissesAWakeUp) {
  auto [to_worker, worker_rx] = platform::bounded_channel<int>(1);
  auto [to_main, main_rx] = platform::bounded_channel<int>(1);
  std::thread worker([rx = std::move(worker_rx), tx = std::move(to_main)]() mutable {
    while (auto value = rx.recv()) {
      ASSERT_TRUE(tx.try_send(*value + 1));
    }
  });
  for (int i = 0; i < 20000; ++i) {
    ASSERT_TRUE(to_worker.try_send(i));
    auto answer = main_rx.recv_for(5s);
    ASSERT_TRUE(answer) << "no answer to " << i;
    ASSERT_EQ(*answer, i + 1);
  }
  { auto gone = std::move(to_worker); }
  worker.join();
}

TEST(ChannelTest, ManyProducersLoseNothingThatWasAccepted) {
  constexpr int kProducers = 8;
  constexpr int kEach = 2000;
  auto [tx, rx] = platform::bounded_channel<int>(64);
  std::vector<std::thread> producers;
  std::atomic<int> refused{0};
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&refused, sender = tx, p]() mutable {
      for (int i = 0; i < kEach; ++i) {
        if (!sender.try_send(p * kEach + i)) {
          refused.fetch_add(1);
        }
      }
    });
  }
  { auto gone = std::move(tx); }
  std::set<int> received;
  while (auto value = rx.recv()) {
    EXPECT_TRUE(received.insert(*value).second) << "duplicate " << *value;
  }
  for (auto& t : producers) {
    t.join();
  }
  EXPECT_EQ(static_cast<int>(received.size()) + refused.load(), kProducers * kEach);
}

}  // namespace
