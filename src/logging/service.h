#pragma once

// The front door of the desktop log. `init_logging` starts it once per
// process; afterwards any thread hands built records to the writer thread with
// `enqueue_record` and asks for a sync with `flush_log`, neither of which ever
// waits for the disk.
//
// A producer writes an event like this:
//   if (auto* logger = DESKTOP_LOGGER.get()) {
//     enqueue_record(*logger, build_record("INFO", "app_exited", "", nullptr));
//   }

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "platform/channel/channel.h"
#include "platform/channel/once_cell.h"
#include "platform/log/log.h"
#include "src/logging/log_message.h"

namespace corvane::logging {

inline constexpr std::size_t LOG_CHANNEL_CAPACITY = 256;
inline constexpr std::chrono::seconds FLUSH_TIMEOUT{2};

// The process-wide log handle, and the logging facade's global logger.
// Thread-safe: every member may be used from any thread at once.
class DesktopLogger final : public platform::log::Logger {
 public:
  DesktopLogger(platform::Sender<LogMessage> sender,
                std::shared_ptr<std::atomic<std::uint64_t>> dropped)
      : sender(std::move(sender)), dropped(std::move(dropped)) {}

  // Errors and warnings from every target; information from the shell's own
  // targets ("corvane_desktop...") and the web-view runtime's.
  bool enabled(const platform::log::Metadata& metadata) const override;
  // Writes the facade message as a `native_log` record (or, for the web-view
  // runtime's "webview reloaded", as `web_content_process_reloaded`).
  void log(const platform::log::Record& record) override;
  void flush() override;

  platform::Sender<LogMessage> sender;
  // Records refused because the channel was full or closed; the writer
  // reports and resets it.
  std::shared_ptr<std::atomic<std::uint64_t>> dropped;
};

// Empty until init_logging succeeds, then set for the rest of the process,
// static destruction included: the logger is never destroyed.
extern platform::OnceCell<DesktopLogger>& DESKTOP_LOGGER;

// Why the log could not start: either one of the fixed texts, or the
// operating system's error of creating the directory, opening the file or
// starting the writer thread (then `os_error` is set and `text` says which).
struct InitLoggingError {
  std::string text;
  std::error_code os_error;
};

// A fixed text in double quotes; an operating-system error as
// "os error <code> (<name>): <description>".
std::string describe(const InitLoggingError& error);

// Starts the log under $HOME (else the password database's home) in
// ".corvane/logs": creates the directory (0700), opens the file, starts the
// writer thread "desktop-jsonl", sets DESKTOP_LOGGER, installs the facade
// logger (maximum level Debug) and the panic hook, and enqueues `app_started`.
// Call once, on the main thread, before anything else logs.
std::expected<void, InitLoggingError> init_logging();

// The part of init_logging that needs no process-wide state: creates `dir`
// (0700), opens the current file in it and starts a detached writer thread.
// The writer ends when every copy of the returned logger's sender is gone.
std::expected<DesktopLogger, InitLoggingError> start_desktop_log(const std::filesystem::path& dir);

// Offers `record` to the writer without waiting; a full or closed channel
// drops it and counts it in `logger.dropped`.
void enqueue_record(DesktopLogger& logger, nlohmann::json record);

// Asks the writer to sync the file and waits at most FLUSH_TIMEOUT for its
// answer; returns at once when the request cannot be queued.
void flush_log(DesktopLogger& logger);

}  // namespace corvane::logging
