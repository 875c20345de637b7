/*
 * Sends diagnostics through accept_diagnostic() and reads back what reached the log. Each test
 * gets its own directory and a running logger, and written() flushes before it reads, so the tests
 * see the finished JSON lines. Both the answer to the caller and the file are checked, because a
 * refused record must leave no line behind.
 */
#include "diagnostics/accept_diagnostic.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "src/logging/log_writer.h"

namespace corvane::diagnostics {
namespace {

// A real log under a temporary directory, read back after a flush.
class AcceptDiagnosticTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs apart; a directory left over under the
    // same name is removed before the log starts.
    dir_ = std::filesystem::temp_directory_path() /
           ("accept-diagnostic-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    auto logger = logging::start_desktop_log(dir_);
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can
    // dereference logger_ without checking it.
    ASSERT_TRUE(logger);
    logger_.emplace(std::move(*logger));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Parses one JSON value per line and throws on a line that is not JSON. A missing or empty file
  // gives an empty list.
  std::vector<nlohmann::json> written() {
    logging::flush_log(*logger_);
    std::vector<nlohmann::json> records;
    std::ifstream in(dir_ / logging::LOG_FILE_NAME);
    for (std::string line; std::getline(in, line);) {
      records.push_back(nlohmann::json::parse(line));
    }
    return records;
  }

  // The values are matched to the fields by position. The two booleans differ, so swapping them
  // would be noticed.
  static RendererRecord record(DiagnosticEvent event) {
    return {event, "TypeError: x is undefined", "page-7", "reload", false, "hidden", true};
  }

  std::filesystem::path dir_;
  std::optional<logging::DesktopLogger> logger_;
};

TEST_F(AcceptDiagnosticTest, WritesOneRecordWithLevelEventAndWindowContext) {
  ASSERT_TRUE(accept_diagnostic(record(DiagnosticEvent::UncaughtError), "window-2", &*logger_));
  ASSERT_TRUE(accept_diagnostic(record(DiagnosticEvent::LogRecordsDropped), "main", &*logger_));
  const auto records = written();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["level"], "ERROR");
  // "msg" holds the name of the event, while "message" holds the text sent by the page.
  EXPECT_EQ(records[0]["msg"], "uncaught_error");
  EXPECT_EQ(records[0]["message"], "TypeError: x is undefined");
  EXPECT_EQ(records[0]["context"], (nlohmann::json{{"window", "window-2"},
                                                   {"page_id", "page-7"},
                                                   {"navigation_type", "reload"},
                                                   {"online", false},
                                                   {"visibility", "hidden"},
                                                   {"persisted", true}}));
  EXPECT_EQ(records[1]["level"], "WARN");
  EXPECT_EQ(records[1]["msg"], "log_records_dropped");
  EXPECT_EQ(records[1]["context"]["window"], "main");
}

TEST_F(AcceptDiagnosticTest, AnOversizedFieldIsRejectedAndNotLogged) {
  auto oversized = record(DiagnosticEvent::ConsoleError);
  // One byte over the limit of 16, with the other fields within theirs, so this field alone causes
  // the refusal.
  oversized.visibility_state = std::string(17, 'v');
  auto answer = accept_diagnostic(oversized, "main", &*logger_);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Diagnostic exceeds size limit");
  EXPECT_TRUE(written().empty());
}

TEST_F(AcceptDiagnosticTest, WithoutALoggerAnAcceptedRecordStillSucceeds) {
  EXPECT_TRUE(accept_diagnostic(record(DiagnosticEvent::PageShown), "main", nullptr));
  // The fixture's logger runs but was not passed in, so its file must stay empty.
  EXPECT_TRUE(written().empty());
}

}  // namespace
}  // namespace corvane::diagnostics
