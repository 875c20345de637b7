#pragma once

// The body of the writer thread "desktop-jsonl", the only user of the log
// file once logging has started.

#include <atomic>
#include <cstdint>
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

// Handles messages in order until the channel closes: reports records dropped
// since the last message as `log_records_dropped`, appends each record, syncs
// and acknowledges each flush. No error stops it.
void run_log_writer(platform::Receiver<LogMessage> receiver, LogWriter writer,
                    std::shared_ptr<std::atomic<std::uint64_t>> dropped);

}  // namespace corvane::logging
