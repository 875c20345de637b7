#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log/log.h"

namespace {

namespace log = platform::log;

struct Seen {
  log::Level level;
  std::string target;
  std::string message;
};

// Accepts everything but the "quiet" target.
class RecordingLogger : public log::Logger {
 public:
  bool enabled(const log::Metadata& metadata) const override { return metadata.target != "quiet"; }
  void log(const log::Record& record) override {
    seen.push_back({record.level, std::string(record.target), std::string(record.message)});
  }
  void flush() override {}

  std::vector<Seen> seen;
};

RecordingLogger& recorder() {
  static RecordingLogger logger;
  return logger;
}

// The logger is process-wide and set once, so the tests share one.
class LogFacadeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(log::set_logger(recorder()).has_value()); }
  void SetUp() override {
    recorder().seen.clear();
    log::set_max_level(log::LevelFilter::Trace);
  }
};

TEST_F(LogFacadeTest, SecondLoggerIsRefused) {
  RecordingLogger other;
  auto result = log::set_logger(other);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), log::SetLoggerError::AlreadySet);
  EXPECT_EQ(log::logger(), &recorder());
}

TEST_F(LogFacadeTest, MessagesCarryLevelTargetAndText) {
  log::error("corvane_desktop", "new_window_failed: boom");
  log::info("sash::webview", "webview reloaded");
  ASSERT_EQ(recorder().seen.size(), 2u);
  EXPECT_EQ(recorder().seen[0].level, log::Level::Error);
  EXPECT_EQ(recorder().seen[0].target, "corvane_desktop");
  EXPECT_EQ(recorder().seen[0].message, "new_window_failed: boom");
  EXPECT_EQ(recorder().seen[1].level, log::Level::Info);
}

TEST_F(LogFacadeTest, MaxLevelDropsMoreVerboseMessages) {
  struct Case {
    log::LevelFilter filter;
    std::size_t passed;  // of error, warn, info, debug, trace
  };
  for (const Case& c : {Case{log::LevelFilter::Off, 0}, Case{log::LevelFilter::Error, 1},
                        Case{log::LevelFilter::Info, 3}, Case{log::LevelFilter::Trace, 5}}) {
    recorder().seen.clear();
    log::set_max_level(c.filter);
    log::error("t", "e");
    log::warn("t", "w");
    log::info("t", "i");
    log::debug("t", "d");
    log::trace("t", "t");
    EXPECT_EQ(recorder().seen.size(), c.passed) << static_cast<int>(c.filter);
  }
}

TEST_F(LogFacadeTest, LoggerMayRefuseATarget) {
  log::error("quiet", "not passed on");
  EXPECT_TRUE(recorder().seen.empty());
}

}  // namespace
