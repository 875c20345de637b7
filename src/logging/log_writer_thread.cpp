/*
 * Drains the log channel on the writer thread and turns its messages into file writes and syncs.
 * run_log_writer supplies the handler, and serve_log_messages calls it under a thread-local mark
 * that log_panic reads through on_log_writer_thread before it flushes. Failed messages lead to one
 * line on standard error.
 */
#include "src/logging/log_writer_thread.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/panic/panic.h"
#include "src/logging/record.h"

namespace corvane::logging {
namespace {

thread_local bool serving_log_messages = false;

// With no open file there is nothing to sync, which counts as success.
IoResult sync_file(const LogWriter& writer) {
  if (!writer.file) {
    return {};
  }
  while (::fdatasync(writer.file.get()) != 0) {
    if (errno != EINTR) {
      return std::unexpected(std::error_code(errno, std::system_category()));
    }
  }
  return {};
}

// The flag is set before the write, so a failed attempt is not repeated.
void report_failure_once(bool& failure_reported) {
  if (failure_reported) {
    return;
  }
  failure_reported = true;
  // Nothing to do if standard error is gone as well.
  [[maybe_unused]] const auto ignored =
      ::write(STDERR_FILENO, WRITE_FAILED_LINE.data(), WRITE_FAILED_LINE.size());
}

}  // namespace

bool on_log_writer_thread() noexcept {
  return serving_log_messages;
}

void serve_log_messages(platform::Receiver<LogMessage>& receiver,
                        const std::function<void(LogMessage&)>& handle) {
  serving_log_messages = true;
  while (auto message = receiver.recv()) {
    (void)platform::catch_panic([&] { handle(*message); });
  }
  serving_log_messages = false;
}

void run_log_writer(platform::Receiver<LogMessage> receiver, LogWriter writer,
                    std::shared_ptr<std::atomic<std::uint64_t>> dropped) {
  bool failure_reported = false;
  serve_log_messages(receiver, [&](LogMessage& message) {
    // Reading and clearing in one step loses no drop counted meanwhile; it waits for the next
    // message. After 3 drops, a record with "3" precedes the current message.
    if (const std::uint64_t count = dropped->exchange(0); count != 0) {
      // A failure here is not reported: the drop count is lost with it.
      (void)write_record(
          writer, build_record("WARN", "log_records_dropped", std::to_string(count), nullptr));
    }
    const IoResult handled = std::visit(
        [&](auto& body) -> IoResult {
          if constexpr (std::is_same_v<std::decay_t<decltype(body)>, FlushRequest>) {
            // The result is kept until after the acknowledgement, so a failed sync still answers
            // the waiter; the error is then reported below.
            const IoResult synced = sync_file(writer);
            // A waiter that gave up is no error.
            (void)body.ack.try_send(FlushAck{});
            return synced;
          } else {
            return write_record(writer, body);
          }
        },
        message);
    if (!handled) {
      report_failure_once(failure_reported);
    }
  });
}

}  // namespace corvane::logging
