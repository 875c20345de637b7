/*
 * Starts the desktop log and hands records to its writer thread over a bounded channel.
 * init_logging finds the home directory, has start_desktop_log open the file and start the thread,
 * and then publishes the logger in DESKTOP_LOGGER and to the logging facade. From then on
 * enqueue_record and flush_log post to that one channel without waiting for room in it. The logger
 * and the writer share the counter of refused records.
 */
#include "src/logging/service.h"

#include <pthread.h>
#include <string.h>

#include <thread>

#include "platform/lifetime/no_destroy.h"
#include "src/logging/home_directory.h"
#include "src/logging/log_writer_thread.h"
#include "src/logging/panic_hook.h"
#include "src/logging/private_directory.h"
#include "src/logging/record.h"

namespace corvane::logging {

namespace {

// Constant initialization makes the cell usable before any dynamic initializer has run.
constinit platform::NoDestroy<platform::OnceCell<DesktopLogger>> desktop_logger;

std::unexpected<InitLoggingError> text_error(std::string text) {
  return std::unexpected(InitLoggingError{std::move(text), {}});
}

std::unexpected<InitLoggingError> os_error(std::string what, std::error_code code) {
  return std::unexpected(InitLoggingError{std::move(what), code});
}

}  // namespace

constinit platform::OnceCell<DesktopLogger>& DESKTOP_LOGGER = desktop_logger.get();

std::string describe(const InitLoggingError& error) {
  // An error code of value 0 tests false, which marks one of the fixed texts.
  if (!error.os_error) {
    return '"' + error.text + '"';
  }
  // Code 13 while opening the file gives "could not open the log file: os error 13 (EACCES):
  // Permission denied"; a number without a known name leaves out the parentheses.
  std::string out = error.text + ": os error " + std::to_string(error.os_error.value());
  if (error.os_error.category() == std::system_category()) {
    if (const char* name = ::strerrorname_np(error.os_error.value())) {
      out += " (" + std::string(name) + ")";
    }
  }
  return out + ": " + error.os_error.message();
}

std::expected<DesktopLogger, InitLoggingError> start_desktop_log(const std::filesystem::path& dir) {
  if (auto created = create_private_directories(dir); !created) {
    return os_error("could not create the log directory", created.error());
  }
  LogWriter writer;
  writer.dir = dir;
  if (auto opened = open_log_file(writer); !opened) {
    return os_error("could not open the log file", opened.error());
  }
  auto [sender, receiver] = platform::bounded_channel<LogMessage>(LOG_CHANNEL_CAPACITY);
  auto dropped = std::make_shared<std::atomic<std::uint64_t>>(0);
  try {
    // The thread takes over the receiver and the file, but copies the counter's pointer, since the
    // logger returned below needs it too.
    std::thread([receiver = std::move(receiver), writer = std::move(writer), dropped]() mutable {
      ::pthread_setname_np(::pthread_self(), WRITER_THREAD_NAME.data());
      run_log_writer(std::move(receiver), std::move(writer), std::move(dropped));
    }).detach();
  } catch (const std::system_error& failure) {
    return os_error("could not start the log writer thread", failure.code());
  }
  return DesktopLogger(std::move(sender), std::move(dropped));
}

std::expected<void, InitLoggingError> init_logging() {
  const auto home = find_home_directory();
  if (!home) {
    return text_error("Cannot locate home directory for desktop logs");
  }
  auto logger = start_desktop_log(*home / ".corvane" / "logs");
  if (!logger) {
    return std::unexpected(std::move(logger.error()));
  }
  // On a second call the new logger dies with this return; its sender goes with it, which ends the
  // writer thread just started.
  if (!DESKTOP_LOGGER.set(std::move(*logger))) {
    return text_error("Desktop logging already initialized");
  }
  // The facade keeps using the logger after this function returns, so it gets the instance in the
  // cell, not the local one.
  DesktopLogger& installed = *DESKTOP_LOGGER.get();
  if (!platform::log::set_logger(installed)) {
    return text_error("a global logger is already installed");
  }
  platform::log::set_max_level(platform::log::LevelFilter::Debug);
  install_panic_hook();
  enqueue_record(installed, build_record("INFO", "app_started", "", nullptr));
  return {};
}

void enqueue_record(DesktopLogger& logger, nlohmann::json record) {
  if (!logger.sender.try_send(LogMessage(std::move(record)))) {
    // Relaxed order is enough: the count publishes no other data.
    logger.dropped->fetch_add(1, std::memory_order_relaxed);
  }
}

void flush_log(DesktopLogger& logger) {
  auto [ack_sender, ack_receiver] = platform::bounded_channel<FlushAck>(1);
  // The request owns the only acknowledgement sender, so a writer that drops it closes that
  // channel and ends the wait early.
  if (!logger.sender.try_send(LogMessage(FlushRequest{std::move(ack_sender)}))) {
    return;
  }
  // An acknowledgement, a writer that dropped the request, or the deadline:
  // the caller does not need to know which.
  (void)ack_receiver.recv_until(std::chrono::steady_clock::now() + FLUSH_TIMEOUT);
}

}  // namespace corvane::logging
