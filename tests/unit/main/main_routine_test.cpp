// run_main_routine ends the process, so every case runs in a child. The
// children are forked, not re-executed (no thread runs in the parent), so the
// parent reads the log that its child wrote.

#include "src/main/main_routine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/panic/panic.h"
#include "src/logging/log_writer.h"
#include "src/logging/record.h"
#include "src/logging/service.h"
#include "tests/unit/logging/temp_dir.h"

namespace corvane {
namespace {

using logging::testing::read_records;
using logging::testing::TempDir;

class MainRoutineTest : public ::testing::Test {
 protected:
  std::filesystem::path log_file() const {
    return home.path() / ".corvane" / "logs" / logging::LOG_FILE_NAME;
  }

  TempDir home;
};

void start_logging_or_exit() {
  if (!logging::init_logging()) {
    std::_Exit(2);
  }
}

// Static destructors and exit handlers run in the same order: either would
// end the child with status 3.
void end_with_3_if_exit_handlers_run() {
  std::atexit([] { std::_Exit(3); });
}

// Logs from another thread, without a pause, until the process is gone.
void log_in_a_loop() {
  std::thread([] {
    const nlohmann::json record = logging::build_record("INFO", "busy", "", nullptr);
    for (;;) {
      if (auto* logger = logging::DESKTOP_LOGGER.get()) {
        logging::enqueue_record(*logger, record);
      }
    }
  }).detach();
}

TEST_F(MainRoutineTest, AFailedStartIsReportedLoggedAndEndsWith101) {
  struct Case {
    std::function<void()> failure;
    std::string text;
  };
  const Case cases[] = {
      {[] { platform::panic("could not initialize corvane: no display"); },
       "could not initialize corvane: no display"},
      {[] { throw std::runtime_error("start-up threw"); }, "start-up threw"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          ::setenv("HOME", home.path().c_str(), 1);
          run_main_routine([&c] {
            start_logging_or_exit();
            c.failure();
          });
        },
        ::testing::ExitedWithCode(FAILED_START_STATUS),
        "thread 'main' panicked at [^\n]*\n" + c.text + "\n");
    const auto records = read_records(log_file());
    const bool logged = std::any_of(records.begin(), records.end(), [&c](const auto& record) {
      const std::string message = record["message"];
      return record["msg"] == "native_panic" && record["level"] == "ERROR" &&
             message.ends_with(":\n" + c.text);
    });
    EXPECT_TRUE(logged) << c.text;
  }
}

// Ending the process must not pull the log out from under a thread that is
// still logging.
TEST_F(MainRoutineTest, AFailedStartEndsWith101WhileAnotherThreadLogs) {
  for (int run = 0; run < 10; ++run) {
    EXPECT_EXIT(
        {
          ::setenv("HOME", home.path().c_str(), 1);
          platform::set_panic_hook([](const platform::PanicInfo&) {});
          end_with_3_if_exit_handlers_run();
          run_main_routine([] {
            start_logging_or_exit();
            log_in_a_loop();
            throw std::runtime_error("start-up failed");
          });
        },
        ::testing::ExitedWithCode(FAILED_START_STATUS), "")
        << "run " << run;
  }
}

TEST_F(MainRoutineTest, ARoutineThatReturnsEndsWith0) {
  EXPECT_EXIT(
      {
        end_with_3_if_exit_handlers_run();
        run_main_routine([] {});
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace corvane
