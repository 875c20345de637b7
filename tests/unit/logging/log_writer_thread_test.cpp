// The writer thread's loop and the two producer calls around it: order, drop
// reports, flush acknowledgements and the one standard-error line. The
// channel is filled before the writer starts, so what is full and what is
// dropped does not depend on timing.

#include "src/logging/log_writer_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/panic/panic.h"
#include "src/logging/record.h"
#include "src/logging/service.h"
#include "tests/unit/logging/temp_dir.h"

namespace corvane::logging {
namespace {

using Clock = std::chrono::steady_clock;
using testing::read_records;
using testing::TempDir;

// A channel, its logger and a writer that runs only once started.
struct HeldWriter {
  // The logger and the receiver are optional so that a test can destroy either one early, which
  // closes its end of the channel. The counter of dropped records is shared by the logger and the
  // writer.
  explicit HeldWriter(const std::filesystem::path& dir, std::size_t capacity = 4) {
    auto [sender, channel_receiver] = platform::bounded_channel<LogMessage>(capacity);
    logger.emplace(std::move(sender), dropped);
    receiver.emplace(std::move(channel_receiver));
    writer.dir = dir;
  }

  void start() {
    // The receiver and the writer are moved out on the new thread, so start works once and a test
    // must leave both alone afterwards. The thread uses this object, which has to stay in place
    // until finish.
    thread =
        std::thread([this] { run_log_writer(std::move(*receiver), std::move(writer), dropped); });
  }
  // Closes the channel and waits until the writer has handled everything.
  void finish() {
    // The logger holds the sending end. It has to go before the join, or the loop would keep
    // waiting for messages. What is still queued is handled first.
    logger.reset();
    thread.join();
  }

  std::shared_ptr<std::atomic<std::uint64_t>> dropped =
      std::make_shared<std::atomic<std::uint64_t>>(0);
  std::optional<DesktopLogger> logger;
  std::optional<platform::Receiver<LogMessage>> receiver;
  LogWriter writer;
  std::thread thread;
};

nlohmann::json numbered(int n) {
  return build_record("INFO", "n", std::to_string(n), nullptr);
}

std::chrono::milliseconds elapsed_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

class WriterLoopTest : public ::testing::Test {
 protected:
  // The file is opened here, before the writer is moved to its thread.
  WriterLoopTest() { EXPECT_TRUE(open_log_file(held.writer)); }

  std::vector<nlohmann::json> records() const { return read_records(dir.path() / LOG_FILE_NAME); }

  TempDir dir;
  // Declared after the directory, whose path it needs.
  HeldWriter held{dir.path()};
};

TEST_F(WriterLoopTest, DropsAreReportedBeforeTheNextMessage) {
  // The channel holds four messages, so 0 to 3 are queued, while 4, 5 and 6 are dropped and
  // counted.
  for (int n = 0; n < 7; ++n) {
    enqueue_record(*held.logger, numbered(n));
  }
  EXPECT_EQ(held.dropped->load(), 3u);
  held.start();
  held.finish();

  const auto written = records();
  // One report and four records. The report comes first although the drops happened after record 3
  // was queued, and it resets the counter.
  ASSERT_EQ(written.size(), 5u);
  EXPECT_EQ(written[0]["level"], "WARN");
  EXPECT_EQ(written[0]["msg"], "log_records_dropped");
  EXPECT_EQ(written[0]["message"], "3");
  EXPECT_TRUE(written[0]["context"].is_null());
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(written[n + 1]["message"], std::to_string(n));
  }
  EXPECT_EQ(held.dropped->load(), 0u);
}

TEST_F(WriterLoopTest, FlushIsAnsweredAfterEverythingBeforeIt) {
  held.start();
  // Three records and the flush request make four messages, exactly the capacity, so nothing is
  // dropped even if the writer has not taken one yet.
  for (int n = 0; n < 3; ++n) {
    enqueue_record(*held.logger, numbered(n));
  }
  const auto start = Clock::now();
  flush_log(*held.logger);
  EXPECT_LT(elapsed_since(start), FLUSH_TIMEOUT);
  // Read before finish, so it is the acknowledgement and not the end of the thread that guarantees
  // the records.
  EXPECT_EQ(records().size(), 3u);
  held.finish();
}

TEST_F(WriterLoopTest, FlushOnAFullChannelReturnsAtOnceAndIsNotCounted) {
  for (int n = 0; n < 4; ++n) {
    enqueue_record(*held.logger, numbered(n));
  }
  const auto start = Clock::now();
  // No writer is running, so waiting for a place or for an answer would use up the timeout. A
  // flush that finds no place is not a lost record, so the counter stays at zero.
  flush_log(*held.logger);
  EXPECT_LT(elapsed_since(start), std::chrono::milliseconds(500));
  EXPECT_EQ(held.dropped->load(), 0u);
  held.start();
  held.finish();
  EXPECT_EQ(records().size(), 4u);
}

TEST_F(WriterLoopTest, FlushThatIsNeverAnsweredGivesUpAfterTheTimeout) {
  const auto start = Clock::now();
  flush_log(*held.logger);
  const auto waited = elapsed_since(start);
  EXPECT_GE(waited, FLUSH_TIMEOUT);
  EXPECT_LT(waited, FLUSH_TIMEOUT + std::chrono::seconds(3));
  // The request is still in the channel. The writer now answers it though nobody is waiting, and
  // must still come to its end.
  held.start();
  held.finish();
}

TEST_F(WriterLoopTest, AfterTheWriterIsGoneRecordsAreCountedAndFlushesReturn) {
  // Destroying the receiver has the same effect on the channel as a writer that has ended.
  held.receiver.reset();
  enqueue_record(*held.logger, numbered(1));
  enqueue_record(*held.logger, numbered(2));
  EXPECT_EQ(held.dropped->load(), 2u);
  const auto start = Clock::now();
  flush_log(*held.logger);
  EXPECT_LT(elapsed_since(start), std::chrono::milliseconds(500));
}

TEST_F(WriterLoopTest, AFailingMessageIsReportedAndTheNextOnesAreTaken) {
  // serve_log_messages is called on the test's own thread below, so the hook can fill this list
  // without a lock.
  std::vector<std::string> reported;
  platform::set_panic_hook(
      [&](const platform::PanicInfo& info) { reported.emplace_back(info.message); });
  for (int n = 0; n < 4; ++n) {
    enqueue_record(*held.logger, numbered(n));
  }
  // With the sending end closed the loop returns after the four queued messages instead of
  // blocking the test.
  held.logger.reset();
  std::vector<std::string> handled;
  serve_log_messages(*held.receiver, [&](LogMessage& message) {
    const std::string n = std::get<nlohmann::json>(message)["message"];
    if (n == "1") {
      throw std::runtime_error("record 1 threw");
    }
    if (n == "2") {
      // A panic and an exception must be treated alike: each reaches the hook once, its message is
      // given up, and the next one is taken.
      platform::panic("record 2 panicked");
    }
    handled.push_back(n);
  });
  (void)platform::take_panic_hook();
  EXPECT_EQ(handled, (std::vector<std::string>{"0", "3"}));
  EXPECT_EQ(reported, (std::vector<std::string>{"record 1 threw", "record 2 panicked"}));
}

class WriterWithoutFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  // The directory does not exist, so the file can neither be open nor reopen.
  HeldWriter held{dir.path() / "gone"};
};

TEST_F(WriterWithoutFileTest, FlushIsAcknowledgedAndNothingIsPrinted) {
  held.dropped->store(2);  // its report cannot be written: silently lost
  ::testing::internal::CaptureStderr();
  held.start();
  const auto start = Clock::now();
  flush_log(*held.logger);
  EXPECT_LT(elapsed_since(start), FLUSH_TIMEOUT);
  held.finish();
  // Losing the report of dropped records prints nothing, unlike losing a record, and the counter
  // is still reset.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(held.dropped->load(), 0u);
}

TEST_F(WriterWithoutFileTest, FailedWritesPrintOneLineOnce) {
  EXPECT_EQ(WRITE_FAILED_LINE.size(), 64u);
  ::testing::internal::CaptureStderr();
  held.start();
  // The flush after each record makes sure that its write has failed before the next is queued, so
  // there are three separate failures and still one line.
  for (int n = 0; n < 3; ++n) {
    enqueue_record(*held.logger, numbered(n));
    flush_log(*held.logger);
  }
  held.finish();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), WRITE_FAILED_LINE);
}

}  // namespace
}  // namespace corvane::logging
