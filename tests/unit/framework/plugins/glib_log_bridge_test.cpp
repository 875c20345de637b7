/*
 * Logs through GLib's structured and unstructured calls and checks what arrives at the platform
 * logger. One CapturingLogger is registered for the suite, with the bridge installed after it; it
 * copies each record under a mutex, and take hands the copies over and empties the store. SetUp
 * resets the maximum level and drops leftover records, so no fixture test sees what an earlier one
 * logged.
 */
#include "framework/plugins/glib_log/glib_log_bridge.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "framework/loop_state.h"
#include "framework/plugins/glib_log/glib_log_level.h"
#include "platform/log/log.h"
#include "platform/panic/panic.h"

namespace sash {
namespace {

using platform::log::Level;

// Initialized from a literal, so data() is null-terminated and can be passed to a %s format.
constexpr std::string_view kPanickingMessage = "this message makes the logger panic";

// Owns its strings, so a captured record stays valid after the log call that delivered it has
// returned.
struct Captured {
  Level level;
  std::string target;
  std::string message;
  std::string file;
};

class CapturingLogger : public platform::log::Logger {
 public:
  bool enabled(const platform::log::Metadata&) const override { return true; }
  void log(const platform::log::Record& record) override {
    // Panics before the lock is taken and before anything is stored: the mutex stays free for
    // later messages, and this text never shows up in take.
    if (record.message == kPanickingMessage) {
      platform::panic("the logger failed");
    }
    std::lock_guard lock(mutex_);
    records_.push_back({record.level, std::string(record.target), std::string(record.message),
                        std::string(record.file)});
  }
  void flush() override {}

  std::vector<Captured> take() {
    std::lock_guard lock(mutex_);
    // Returns the records and leaves an empty vector in one step under the lock, so a message
    // logged meanwhile from another thread lands either in this batch or in the next.
    return std::exchange(records_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<Captured> records_;
};

CapturingLogger& capturing_logger() {
  // A static local, because the logger stays registered by reference after the suite setup
  // returns.
  static CapturingLogger logger;
  return logger;
}

class GlibLogBridge : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    (void)platform::log::set_logger(capturing_logger());
    // Installed twice on purpose: if the second call added another forwarder, the exact record
    // counts in the tests below would come out too high.
    install_glib_log_bridge();
    install_glib_log_bridge();  // a second call changes nothing
  }
  void SetUp() override {
    // Lets everything through again after a test that lowered the maximum.
    platform::log::set_max_level(platform::log::LevelFilter::Trace);
    capturing_logger().take();
  }
};

TEST(GlibLogLevel, MapsEveryGlibLevel) {
  struct Case {
    GLogLevelFlags flags;
    Level level;
  };
  // GLib levels are bits, so flags may combine. The fatal flag does not change the level, and of
  // two level bits the more severe wins: WARNING (16) with DEBUG (128) gives 144, which maps to
  // Warn.
  for (const Case& c : {
           Case{G_LOG_LEVEL_ERROR, Level::Error},
           Case{G_LOG_LEVEL_CRITICAL, Level::Error},
           Case{G_LOG_LEVEL_WARNING, Level::Warn},
           Case{G_LOG_LEVEL_MESSAGE, Level::Info},
           Case{G_LOG_LEVEL_INFO, Level::Info},
           Case{G_LOG_LEVEL_DEBUG, Level::Debug},
           Case{static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL), Level::Error},
           Case{static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_DEBUG), Level::Warn},
       }) {
    EXPECT_EQ(glib_log::level_for(c.flags), c.level) << c.flags;
  }
}

TEST_F(GlibLogBridge, StructuredMessagesKeepDomainLevelTextAndSourceFile) {
  // MESSAGE has to be the last key, as its value is a printf format followed by the arguments:
  // here "size %d is too small" with 3.
  g_log_structured("Gtk", G_LOG_LEVEL_WARNING, "CODE_FILE", "gtkwindow.c", "CODE_LINE", "42",
                   "MESSAGE", "size %d is too small", 3);
  g_log_structured("WebKit", G_LOG_LEVEL_DEBUG, "MESSAGE", "%s", "web process ready");

  auto records = capturing_logger().take();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, Level::Warn);
  EXPECT_EQ(records[0].target, "glib::Gtk");
  EXPECT_EQ(records[0].message, "size 3 is too small");
  EXPECT_EQ(records[0].file, "gtkwindow.c");
  EXPECT_EQ(records[1].level, Level::Debug);
  EXPECT_EQ(records[1].target, "glib::WebKit");
}

TEST_F(GlibLogBridge, UnstructuredMessagesArriveToo) {
  g_log("GLib-GIO", G_LOG_LEVEL_CRITICAL, "assertion '%s' failed", "object != NULL");
  g_log("Pango", G_LOG_LEVEL_MESSAGE, "font fallback");
  // Without a domain the target is plain "glib", with no "::" after it.
  g_log(nullptr, G_LOG_LEVEL_INFO, "no domain");

  auto records = capturing_logger().take();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].level, Level::Error);
  EXPECT_EQ(records[0].target, "glib::GLib-GIO");
  EXPECT_EQ(records[0].message, "assertion 'object != NULL' failed");
  EXPECT_EQ(records[1].level, Level::Info);
  EXPECT_EQ(records[1].target, "glib::Pango");
  EXPECT_EQ(records[2].target, "glib");
}

TEST_F(GlibLogBridge, TheFacadesMaximumLevelStillFilters) {
  // Info is less severe than Warn, so the first message must not reach the logger, while the
  // warning must.
  platform::log::set_max_level(platform::log::LevelFilter::Warn);
  g_log("Gtk", G_LOG_LEVEL_INFO, "dropped");
  g_log("Gtk", G_LOG_LEVEL_WARNING, "kept");

  auto records = capturing_logger().take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "kept");
}

// A panic in the logger is kept like a callback's (the loop quits, the process
// ends with 101); GLib prints the message itself and the bridge keeps working.
TEST_F(GlibLogBridge, APanickingLoggerHasItsPanicKept) {
  // Other tests of this binary leave threads running: the child re-executes.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool structured : {true, false}) {
    // The child answers through its exit code: 0 needs both a kept panic and exactly one record,
    // "after", which was logged once the panic was over. The pattern is matched against the
    // child's stderr, where GLib's own line for the failed message must appear.
    EXPECT_EXIT(
        {
          if (structured) {
            g_log_structured("Gtk", G_LOG_LEVEL_WARNING, "MESSAGE", "%s", kPanickingMessage.data());
          } else {
            g_log("Gtk", G_LOG_LEVEL_WARNING, "%s", kPanickingMessage.data());
          }
          g_log("Gtk", G_LOG_LEVEL_WARNING, "after");
          const auto records = capturing_logger().take();
          const bool still_forwarded = records.size() == 1 && records[0].message == "after";
          std::_Exit(detail::panic_kept() && still_forwarded ? 0 : 1);
        },
        testing::ExitedWithCode(0), "Gtk-WARNING[^\\n]*this message makes the logger panic")
        << (structured ? "structured" : "unstructured");
  }
}

}  // namespace
}  // namespace sash
