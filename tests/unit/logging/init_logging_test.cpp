// init_logging sets process-wide state (the set-once logger, the facade's
// logger, the panic hook), so every case runs in a child process of its own.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/log/log.h"
#include "platform/panic/panic.h"
#include "src/logging/home_directory.h"
#include "src/logging/log_writer.h"
#include "src/logging/log_writer_thread.h"
#include "src/logging/panic_hook.h"
#include "src/logging/record.h"
#include "src/logging/service.h"
#include "tests/unit/logging/temp_dir.h"

namespace corvane::logging {
namespace {

using testing::mode_of;
using testing::read_records;
using testing::TempDir;

// Runs `body` in the death-test child; it returns "" on success or what went
// wrong, which the parent sees as the child's standard error.
[[noreturn]] void run_child(const std::function<std::string()>& body) {
  // The body runs inside the child, and the child leaves through _exit on both paths. That skips
  // static destructors and atexit handlers, so threads the body left running are not caught in the
  // middle of a teardown.
  const std::string failure = body();
  if (!failure.empty()) {
    std::fprintf(stderr, "CHILD FAILED: %s\n", failure.c_str());
    // _exit does not flush stdio buffers, so the reason has to be pushed out before it.
    std::fflush(stderr);
    _exit(1);
  }
  _exit(0);
}

// The empty pattern matches whatever the child prints, so the exit code alone decides the result.
// The macro takes one argument: a body with a comma outside round parentheses needs an extra pair
// around it.
#define EXPECT_IN_CHILD(body) EXPECT_EXIT(run_child(body), ::testing::ExitedWithCode(0), "")

class InitLoggingTest : public ::testing::Test {
 protected:
  // In this style the child starts the test binary anew and runs the test up to the death
  // statement. The fixture and the set-up lines ahead of the macro therefore run in the child too,
  // and no thread of the parent is carried over.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

  std::filesystem::path log_dir() const { return home.path() / ".corvane" / "logs"; }
  std::vector<nlohmann::json> records() const { return read_records(log_dir() / LOG_FILE_NAME); }

  TempDir home;
};

TEST_F(InitLoggingTest, StartsTheLogAndWritesAppStartedFirst) {
  EXPECT_IN_CHILD([&]() -> std::string {
    ::setenv("HOME", home.path().c_str(), 1);
    if (auto started = init_logging(); !started) {
      return describe(started.error());
    }
    DesktopLogger* logger = DESKTOP_LOGGER.get();
    if (logger == nullptr)
      return "DESKTOP_LOGGER is empty";
    if (platform::log::logger() != logger)
      return "facade logger not installed";
    // The level is Debug, yet the debug call further down must leave no record, so this level
    // alone does not decide what reaches the file.
    if (platform::log::max_level() != platform::log::LevelFilter::Debug)
      return "max level";
    if (mode_of(log_dir()) != 0700 || mode_of(home.path() / ".corvane") != 0700)
      return "dir mode";
    if (mode_of(log_dir() / LOG_FILE_NAME) != 0600)
      return "file mode";
    platform::log::info("corvane_desktop::test", "hello");
    platform::log::info("other", "not written");
    platform::log::debug("corvane_desktop::test", "not written");
    // Records are written on another thread; without this wait the file could be read before
    // "hello" is in it.
    flush_log(*logger);
    const auto written = records();
    // One record comes from init_logging itself and one from the "hello" call; the other two calls
    // must leave nothing.
    if (written.size() != 2)
      return "expected 2 records, got " + std::to_string(written.size());
    if (written[0]["msg"] != "app_started" || written[0]["level"] != "INFO" ||
        written[0]["message"] != "" || !written[0]["context"].is_null()) {
      return "first record: " + written[0].dump();
    }
    if (written[1]["msg"] != "native_log" || written[1]["message"] != "hello") {
      return "second record: " + written[1].dump();
    }
    return "";
  });
}

TEST_F(InitLoggingTest, SecondCallFailsAndKeepsTheFirstLogger) {
  EXPECT_IN_CHILD([&]() -> std::string {
    ::setenv("HOME", home.path().c_str(), 1);
    if (!init_logging())
      return "first call failed";
    DesktopLogger* first = DESKTOP_LOGGER.get();
    auto second = init_logging();
    if (second)
      return "second call succeeded";
    if (second.error().text != "Desktop logging already initialized" || second.error().os_error) {
      return "error: " + describe(second.error());
    }
    if (DESKTOP_LOGGER.get() != first || platform::log::logger() != first)
      return "logger replaced";
    // After the failed second call there must still be one record, the app_started of the first
    // call. The flush makes sure a stray second one would be in the file by now.
    flush_log(*first);
    if (records().size() != 1)
      return "records: " + std::to_string(records().size());
    return "";
  });
}

TEST_F(InitLoggingTest, PanicIsLoggedThenThePreviousHookRuns) {
  // EXPECT_EXIT is used directly because the text on standard error matters here: it shows that
  // the earlier hook still ran. Each step leaves with its own code, 2 to 5, so the status tells
  // which check failed.
  EXPECT_EXIT(
      {
        ::setenv("HOME", home.path().c_str(), 1);
        if (!init_logging())
          _exit(2);
        const auto message = platform::catch_panic([] { platform::panic("boom: it broke"); });
        if (!message)
          _exit(3);
        const auto written = records();
        if (written.size() != 2 || written[1]["msg"] != "native_panic" ||
            written[1]["level"] != "ERROR") {
          // Nothing here calls flush_log before reading the file, so the panic record must already
          // be written when catch_panic returns.
          _exit(4);
        }
        const std::string text = written[1]["message"];
        if (!text.starts_with("panicked at ") || !text.ends_with(":\nboom: it broke") ||
            text.find("init_logging_test.cpp:") == std::string::npos) {
          // The text must have a "panicked at" start, the place of the panic in this source file,
          // then a colon, a line feed and the panic's own words, whose inner colon has to survive.
          _exit(5);
        }
        _exit(0);
      },
      ::testing::ExitedWithCode(0),
      "thread 'main' panicked at .*init_logging_test.cpp:.*\nboom: it broke");
}

// The hook runs on the writer thread when a record throws there; a flush
// asked from it could only be answered by the thread that is waiting.
TEST_F(InitLoggingTest, AnExceptionOnTheWriterThreadDoesNotStallTheLog) {
  // The extra parentheses keep the commas in the structured binding and the capture list from
  // splitting the macro's argument.
  EXPECT_IN_CHILD(([&]() -> std::string {
    // The channel, logger and writer are put together by hand instead of through init_logging, so
    // that the handler below can throw on a chosen record.
    auto [sender, receiver] = platform::bounded_channel<LogMessage>(LOG_CHANNEL_CAPACITY);
    if (!DESKTOP_LOGGER.set(
            DesktopLogger(std::move(sender), std::make_shared<std::atomic<std::uint64_t>>(0)))) {
      return "logger not set";
    }
    DesktopLogger& logger = *DESKTOP_LOGGER.get();
    // The hook is given no logger, so the process-wide one has to be set before a panic can be
    // logged.
    install_panic_hook();
    LogWriter writer;
    writer.dir = log_dir();
    // open_log_file does not create a missing directory; it fails.
    std::filesystem::create_directories(log_dir());
    if (!open_log_file(writer))
      return "cannot open the log file";
    // Both records are queued before the writer exists, so "after" is already waiting when
    // "throws" is handled.
    enqueue_record(logger, build_record("INFO", "throws", "", nullptr));
    enqueue_record(logger, build_record("INFO", "after", "", nullptr));
    // The thread is detached because the process-wide logger keeps the sending end open: the loop
    // would not end and a join would hang.
    std::thread([receiver = std::move(receiver), writer = std::move(writer)]() mutable {
      serve_log_messages(receiver, [&writer](LogMessage& message) {
        if (auto* flush = std::get_if<FlushRequest>(&message)) {
          (void)flush->ack.try_send(FlushAck{});
          return;
        }
        const nlohmann::json& record = std::get<nlohmann::json>(message);
        if (record["msg"] == "throws") {
          // The hook's own record goes into the channel from this thread, behind "after".
          throw std::runtime_error("record threw");
        }
        (void)write_record(writer, record);
      });
    }).detach();

    const auto start = std::chrono::steady_clock::now();
    // If the hook waited for a flush on the writer thread, it would use up the whole FLUSH_TIMEOUT
    // before this request was served. Half of it tells the two cases apart.
    flush_log(logger);
    if (std::chrono::steady_clock::now() - start >= FLUSH_TIMEOUT / 2)
      return "the flush after the exception waited for the writer";
    // The hook's record may have been queued after the first flush.
    flush_log(logger);
    const auto written = records();
    // "throws" is lost, "after" keeps its place, and the hook's record comes last because it was
    // queued last.
    if (written.size() != 2 || written[0]["msg"] != "after" || written[1]["msg"] != "native_panic")
      return "records: " + std::to_string(written.size());
    const std::string text = written[1]["message"];
    return text.ends_with(":\nrecord threw") ? "" : "panic record: " + text;
  }));
}

// exit() runs static destructors while other threads may still log (GTK
// exits so when the display goes away); the logger must survive them.
TEST_F(InitLoggingTest, TheLoggerOutlivesStaticDestructionWhileAnotherThreadLogs) {
  // The failure would depend on timing, so one clean exit proves little; ten runs raise the chance
  // of hitting it.
  for (int run = 0; run < 10; ++run) {
    EXPECT_EXIT(
        {
          ::setenv("HOME", home.path().c_str(), 1);
          if (!init_logging())
            _exit(2);
          std::atomic<bool> started{false};
          std::thread([&started] {
            const nlohmann::json record = build_record("INFO", "busy", "", nullptr);
            for (;;) {
              enqueue_record(*DESKTOP_LOGGER.get(), record);
              // The main thread goes on to exit once a record has been queued. std::exit does not
              // unwind the stack, so this flag, held by reference, stays valid while the loop
              // keeps running.
              started.store(true);
            }
          }).detach();
          while (!started.load()) {
          }
          std::exit(7);
        },
        ::testing::ExitedWithCode(7), "")
        << "run " << run;
  }
}

TEST_F(InitLoggingTest, ExistingLogDirectoryKeepsItsMode) {
  std::filesystem::create_directories(log_dir());
  // The mode is set explicitly because the one create_directories gives depends on the umask.
  std::filesystem::permissions(log_dir(), std::filesystem::perms(0755));
  EXPECT_IN_CHILD([&]() -> std::string {
    ::setenv("HOME", home.path().c_str(), 1);
    if (!init_logging())
      return "init failed";
    return mode_of(log_dir()) == 0755 ? "" : "mode changed";
  });
}

TEST_F(InitLoggingTest, UnusableLogDirectoryIsAnOperatingSystemError) {
  // The temporary stream closes at the end of the statement, so a regular file stands where a
  // directory is needed.
  std::ofstream(home.path() / ".corvane") << "a file, not a directory";
  EXPECT_IN_CHILD([&]() -> std::string {
    ::setenv("HOME", home.path().c_str(), 1);
    auto started = init_logging();
    if (started)
      return "init succeeded";
    if (started.error().os_error != std::errc::not_a_directory)
      return describe(started.error());
    return DESKTOP_LOGGER.get() == nullptr ? "" : "logger set";
  });
}

// Nothing opens a FIFO for reading here: a blocking open would never return.
TEST_F(InitLoggingTest, AFifoAtTheLogPathIsAnOpenFailureNotAHang) {
  std::filesystem::create_directories(log_dir());
  ASSERT_EQ(::mkfifo((log_dir() / LOG_FILE_NAME).c_str(), 0600), 0);
  EXPECT_IN_CHILD([&]() -> std::string {
    ::setenv("HOME", home.path().c_str(), 1);
    auto started = init_logging();
    if (started)
      return "init succeeded";
    if (started.error().text != "could not open the log file" || !started.error().os_error)
      return describe(started.error());
    return DESKTOP_LOGGER.get() == nullptr ? "" : "logger set";
  });
}

// Without $HOME the password database decides; a user it does not know has
// no home directory.
TEST_F(InitLoggingTest, NoHomeDirectory) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root to switch to a user without a password entry";
  }
  EXPECT_IN_CHILD([&]() -> std::string {
    ::unsetenv("HOME");
    // Finding root's home first shows that the password lookup works, so the failure after setuid
    // is down to the user.
    if (!find_home_directory())
      return "no home from the password database";
    if (::setuid(54321) != 0)
      return "setuid failed";
    ::setenv("HOME", "", 1);
    // An empty HOME must count as no HOME at all.
    if (find_home_directory())
      return "found a home";
    auto started = init_logging();
    if (started)
      return "init succeeded";
    if (started.error().text != "Cannot locate home directory for desktop logs") {
      return describe(started.error());
    }
    return describe(started.error()) == "\"Cannot locate home directory for desktop logs\""
               ? ""
               : "describe";
  });
}

}  // namespace
}  // namespace corvane::logging
