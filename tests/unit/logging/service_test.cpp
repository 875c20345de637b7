// The log service without its process-wide parts: a private logger with a
// real writer thread and file, the facade bridge, and secrets end to end.

#include "src/logging/service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "src/logging/facade_bridge.h"
#include "src/logging/log_writer.h"
#include "src/logging/record.h"
#include "tests/unit/logging/temp_dir.h"

namespace corvane::logging {
namespace {

using platform::log::Level;
using testing::mode_of;
using testing::read_file;
using testing::read_records;
using testing::TempDir;

TEST(StartDesktopLog, CreatesPrivateDirectoriesAndFile) {
  TempDir home;
  const mode_t previous_umask = ::umask(0);
  auto logger = start_desktop_log(home.path() / ".corvane" / "logs");
  ::umask(previous_umask);
  ASSERT_TRUE(logger) << describe(logger.error());
  EXPECT_EQ(mode_of(home.path() / ".corvane"), 0700u);
  EXPECT_EQ(mode_of(home.path() / ".corvane" / "logs"), 0700u);
  EXPECT_EQ(mode_of(home.path() / ".corvane" / "logs" / LOG_FILE_NAME), 0600u);
}

TEST(StartDesktopLog, WriterThreadIsNamed) {
  TempDir dir;
  auto logger = start_desktop_log(dir.path());
  ASSERT_TRUE(logger);
  flush_log(*logger);  // the writer has run by now
  bool found = false;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    found = found || read_file(task.path() / "comm") == "desktop-jsonl\n";
  }
  EXPECT_TRUE(found);
}

TEST(StartDesktopLog, ExistingDirectoryKeepsItsMode) {
  TempDir home;
  std::filesystem::create_directories(home.path() / "logs");
  std::filesystem::permissions(home.path() / "logs", std::filesystem::perms(0755));
  ASSERT_TRUE(start_desktop_log(home.path() / "logs"));
  EXPECT_EQ(mode_of(home.path() / "logs"), 0755u);
}

TEST(StartDesktopLog, ReportsTheOperatingSystemsError) {
  TempDir home;
  std::ofstream(home.path() / "file") << "x";
  auto not_a_directory = start_desktop_log(home.path() / "file" / "logs");
  ASSERT_FALSE(not_a_directory);
  EXPECT_EQ(not_a_directory.error().os_error, std::errc::not_a_directory);
  EXPECT_EQ(describe(not_a_directory.error()),
            "could not create the log directory: os error 20 (ENOTDIR): Not a directory");

  std::filesystem::create_directories(home.path() / "logs" / LOG_FILE_NAME);
  auto file_is_a_directory = start_desktop_log(home.path() / "logs");
  ASSERT_FALSE(file_is_a_directory);
  EXPECT_EQ(file_is_a_directory.error().os_error, std::errc::is_a_directory);
}

TEST(DescribeInitLoggingError, QuotesFixedTexts) {
  EXPECT_EQ(describe({"Desktop logging already initialized", {}}),
            "\"Desktop logging already initialized\"");
}

// Every record a producer enqueues is written or counted, never both, and
// every line is one whole record.
TEST(DesktopLog, ConcurrentProducersLoseNothingUncounted) {
  TempDir dir;
  auto logger = start_desktop_log(dir.path());
  ASSERT_TRUE(logger);
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      for (int n = 0; n < kPerThread; ++n) {
        enqueue_record(*logger, build_record("INFO", "n", std::to_string(t), nullptr));
      }
    });
  }
  for (auto& producer : producers) {
    producer.join();
  }
  // More records, until one is written, carry the report of the last drops.
  std::uint64_t sent = std::uint64_t{kThreads} * kPerThread;
  std::vector<nlohmann::json> records;
  const auto written_last = [&] {
    return std::count_if(records.begin(), records.end(),
                         [](const nlohmann::json& r) { return r["msg"] == "last"; });
  };
  while (written_last() == 0) {
    enqueue_record(*logger, build_record("INFO", "last", "", nullptr));
    ++sent;
    flush_log(*logger);
    records = read_records(dir.path() / LOG_FILE_NAME);
  }

  std::uint64_t written = 0;
  std::uint64_t reported = 0;
  for (const auto& record : records) {
    if (record["msg"] == "log_records_dropped") {
      reported += std::stoull(record["message"].get<std::string>());
    } else {
      ++written;
    }
  }
  EXPECT_EQ(written + reported + logger->dropped->load(), sent);
}

TEST(DesktopLog, SecretsNeverReachTheFile) {
  TempDir dir;
  auto logger = start_desktop_log(dir.path());
  ASSERT_TRUE(logger);
  const char* messages[] = {
      "request failed: Authorization: Bearer SECRET1abc.def",
      "GET https://alice:SECRET2@api.example/v1?access_token=SECRET3#id_token=SECRET4 -> 500",
      R"(body {"password":"SECRET5","user":"bob","refresh_token":"SECRET6"})",
      "set-cookie: sid=SECRET7; Path=/",
      "Cookie: SECRET8",
      "x-api-key: SECRET9",
      "jwt eyJSECRET10.eyJpayload.signature in text",
      "redirect to https://login.example/cb?code=SECRET11&state=abc",
      R"(config {'client_secret': 'SECRET12 with spaces'})",
      "basic SECRET13 and bearer\tSECRET14",
      "https://x.example/#eyJSECRET15.a.b and 'https://y.example/?apikey=SECRET16'",
      "nested {\"auth\":{\"authorization\":\"Basic SECRET17\"}}",
  };
  for (const char* message : messages) {
    enqueue_record(*logger, build_record("ERROR", "native_log", message, nullptr));
  }
  flush_log(*logger);
  const std::string file = read_file(dir.path() / LOG_FILE_NAME);
  EXPECT_EQ(file.find("SECRET"), std::string::npos) << file;
  EXPECT_NE(file.find("https://api.example/v1"), std::string::npos);
  EXPECT_NE(file.find("\"user\\\":\\\"bob\\\""), std::string::npos) << file;
}

TEST(BridgeEnabled, WarningsFromEveryTargetInformationFromOursOnly) {
  struct Case {
    Level level;
    const char* target;
    bool enabled;
  };
  const Case cases[] = {
      {Level::Error, "glib::Gtk", true},
      {Level::Warn, "anything", true},
      {Level::Info, "corvane_desktop", true},
      {Level::Info, "corvane_desktop::external_windows", true},
      {Level::Info, "corvane_desktopx", true},
      {Level::Info, "corvane_deskto", false},
      {Level::Info, "sash::webview", true},
      {Level::Info, "sash::webview::x", false},
      {Level::Info, "sash", false},
      {Level::Debug, "corvane_desktop", true},
      {Level::Debug, "other", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bridge_enabled({c.level, c.target}), c.enabled) << c.target;
  }
}

// The facade logger queues what it turns into records; the writer is not
// needed to see them.
class FacadeBridgeTest : public ::testing::Test {
 protected:
  FacadeBridgeTest() {
    auto [sender, channel_receiver] = platform::bounded_channel<LogMessage>(16);
    logger.emplace(std::move(sender), std::make_shared<std::atomic<std::uint64_t>>(0));
    receiver.emplace(std::move(channel_receiver));
  }

  std::optional<nlohmann::json> logged(Level level, std::string_view target,
                                       std::string_view message) {
    logger->log({level, target, message, "file.cpp", 1});
    auto queued = receiver->recv_for(std::chrono::milliseconds(0));
    if (!queued) {
      return std::nullopt;
    }
    return std::get<nlohmann::json>(*queued);
  }

  std::optional<DesktopLogger> logger;
  std::optional<platform::Receiver<LogMessage>> receiver;
};

TEST_F(FacadeBridgeTest, MessagesByLevelAndTarget) {
  struct Case {
    Level level;
    const char* target;
    const char* level_text;  // nullptr: discarded
  };
  const Case cases[] = {
      {Level::Error, "glib::WebKit", "ERROR"},
      {Level::Warn, "sash", "WARN"},
      {Level::Info, "corvane_desktop", "INFO"},
      {Level::Info, "sash::webview", "INFO"},
      {Level::Info, "sash", nullptr},
      {Level::Debug, "corvane_desktop", nullptr},
      {Level::Trace, "corvane_desktop", nullptr},
  };
  for (const auto& c : cases) {
    const auto record = logged(c.level, c.target, "token=abc happened");
    if (c.level_text == nullptr) {
      EXPECT_FALSE(record) << c.target;
      continue;
    }
    ASSERT_TRUE(record) << c.target;
    EXPECT_EQ((*record)["level"], c.level_text);
    EXPECT_EQ((*record)["msg"], "native_log");
    EXPECT_EQ((*record)["message"], "[redacted] happened");
    EXPECT_EQ((*record)["context"], (nlohmann::json{{"target", c.target}}));
  }
}

TEST_F(FacadeBridgeTest, WebviewReloadedIsAWarningWhateverItsLevel) {
  for (const Level level : {Level::Error, Level::Info, Level::Debug}) {
    const auto record = logged(level, "sash::webview", "webview reloaded");
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["level"], "WARN");
    EXPECT_EQ((*record)["msg"], "web_content_process_reloaded");
    EXPECT_EQ((*record)["message"], "webview reloaded");
    EXPECT_EQ((*record)["context"], (nlohmann::json{{"target", "sash::webview"}}));
  }
  const auto elsewhere = logged(Level::Info, "corvane_desktop", "webview reloaded");
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ((*elsewhere)["msg"], "native_log");
  EXPECT_EQ((*elsewhere)["level"], "INFO");
  EXPECT_FALSE(logged(Level::Debug, "corvane_desktop", "webview reloaded"));
  const auto other_text = logged(Level::Info, "sash::webview", "webview reloaded twice");
  ASSERT_TRUE(other_text);
  EXPECT_EQ((*other_text)["msg"], "native_log");
}

}  // namespace
}  // namespace corvane::logging
