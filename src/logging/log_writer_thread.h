#pragma once

// The body of the writer thread "desktop-jsonl", the only user of the log
// file once logging has started.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/channel/channel.h"
#include "src/logging/log_message.h"
#include "src/logging/log_writer.h"

namespace corvane::logging {

inline constexpr std::string_view WRITER_THREAD_NAME = "desktop-jsonl";

// Printed once per run, on the first record or flush that fails.
inline constexpr std::string_view WRITE_FAILED_LINE =
    "corvane_desktop_log_write_failed: local diagnostics unavailable\n";

// Hands each message to `handle` in order until the channel closes, with the
// calling thread marked as the writer for as long. A panic or exception in
// `handle` has been reported by the panic hook; that message is lost and the
// next one is taken.
void serve_log_messages(platform::Receiver<LogMessage>& receiver,
                        const std::function<void(LogMessage&)>& handle);

// True on a thread inside serve_log_messages: a flush asked there would wait
// on the thread that has to answer it.
bool on_log_writer_thread() noexcept;

// Handles messages in order until the channel closes: reports records dropped
// since the last message as `log_records_dropped`, appends each record, syncs
// and acknowledges each flush. No error stops it.
void run_log_writer(platform::Receiver<LogMessage> receiver, LogWriter writer,
                    std::shared_ptr<std::atomic<std::uint64_t>> dropped);

}  // namespace corvane::logging
