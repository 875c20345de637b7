/*
 * Drives real GTK windows through WindowStateKeeper and checks the window sizes and positions and
 * the JSON file it leaves behind. A program run is modelled by one keeper over a fixed file, so a
 * restart is just a second keeper on the same file. Tests track a window before showing it, then
 * let the main loop settle, because GTK and the window manager apply changes asynchronously. The
 * fixture gives each test a missing state file and an empty warning log.
 */
#include "framework/plugins/window_state/window_state_keeper.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fstream>
#include <mutex>
#include <vector>

#include "framework/plugins/window_state/config_dir.h"
#include "framework/plugins/window_state/state_file.h"
#include "platform/log/log.h"
#include "tests/engine/plugins/support/main_loop.h"
#include "tests/engine/plugins/support/temporary_home.h"

namespace sash::plugins::window_state {
namespace {

using namespace std::chrono_literals;
using sash::testing::run_for;
using sash::testing::run_until;

// Collects messages for the target "sash" at levels up to Warn, so a test can check what the
// keeper logged. The mutex allows logging from other threads.
class WarningLog : public platform::log::Logger {
 public:
  bool enabled(const platform::log::Metadata& metadata) const override {
    return metadata.level <= platform::log::Level::Warn && metadata.target == "sash";
  }
  void log(const platform::log::Record& record) override {
    std::lock_guard lock(mutex_);
    messages_.emplace_back(record.message);
  }
  void flush() override {}
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    // Hands over the messages and empties the list in one step under the lock, so each call sees
    // only what came since the last one.
    return std::exchange(messages_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> messages_;
};

WarningLog& warnings() {
  // Installed as the logger of the whole process, so it has to live beyond any single test.
  static WarningLog log;
  return log;
}

class WindowStateKeeperTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Comes before the GTK setup below, because GLib remembers the home paths from their first
    // use.
    sash::testing::TemporaryHome::process();
    (void)platform::log::set_logger(warnings());
    platform::log::set_max_level(platform::log::LevelFilter::Warn);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // A misuse of GTK or GLib fails the test instead of scrolling by.
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
  }

  void SetUp() override {
    file_ = *app_config_dir("com.example.keeper") / ".window-state.json";
    std::filesystem::remove(file_);
    warnings().take();
  }

  // A keeper made in a test body is already destroyed here, so windows still open outlive it. The
  // short run afterwards handles leftover events before the next test.
  void TearDown() override {
    for (GtkWidget* window : windows_) {
      gtk_widget_destroy(window);
    }
    run_for(50ms);
  }

  // The executor runs each task at once on the calling thread, so work handed to it is finished
  // when the call returns.
  std::unique_ptr<WindowStateKeeper> start_run(WindowStateOptions options = {}) {
    return std::make_unique<WindowStateKeeper>(std::move(options), StateStore(file_),
                                               [](std::function<void()> task) { task(); });
  }

  // The size given is what the window opens with when nothing is restored. The window is
  // remembered so that TearDown can destroy it.
  GtkWindow* new_window(int width, int height) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    windows_.push_back(window);
    return GTK_WINDOW(window);
  }

  static void show_and_settle(GtkWindow* window) {
    gtk_widget_show(GTK_WIDGET(window));
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }, 5s));
    // Being mapped does not mean the final size and position have arrived, so the loop runs a
    // little longer. The assertion above leaves only this helper when it fails, not the test.
    run_for(100ms);
  }

  // Closes it the way the user does: delete-event, then destroy.
  void close(GtkWindow* window) {
    // Forgotten first, because closing destroys the window and TearDown must not destroy it again.
    std::erase(windows_, GTK_WIDGET(window));
    gtk_window_close(window);
    // gtk_window_close only queues the delete event, so the loop has to run for the window to
    // close.
    run_for(100ms);
  }

  // A missing or unparseable file gives an empty map, and indexing that gives a default entry.
  // Polling with this therefore just tries again until the expected state is there.
  StateMap saved() const {
    std::ifstream in(file_);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto parsed = parse_state(text);
    return parsed ? *parsed : StateMap{};
  }

  void write_file(const std::string& text) const {
    // The configuration folder of the app may not exist before anything was saved.
    std::filesystem::create_directories(file_.parent_path());
    std::ofstream(file_) << text;
  }

  static Size size_of(GtkWindow* window) {
    Size size;
    gtk_window_get_size(window, &size.width, &size.height);
    return size;
  }
  static Point position_of(GtkWindow* window) {
    Point point;
    gtk_window_get_position(window, &point.x, &point.y);
    return point;
  }

  std::filesystem::path file_;
  std::vector<GtkWidget*> windows_;
};

// The first keeper ends with the inner block, before the second starts. Both windows default to
// 640 by 480, so 900 by 700 at 150, 160 in the second run can only come from the file.
TEST_F(WindowStateKeeperTest, StateSavedOnCloseIsRestoredInTheNextRun) {
  {
    auto first_run = start_run();
    GtkWindow* window = new_window(640, 480);
    first_run->track("main", window);
    show_and_settle(window);
    gtk_window_resize(window, 900, 700);
    gtk_window_move(window, 150, 160);
    ASSERT_TRUE(run_until([&] { return size_of(window) == Size{900, 700}; }, 5s));
    // The wait above covers only the size; this gives the move and its events time to reach the
    // keeper.
    run_for(100ms);
    close(window);
  }
  SavedWindow main = saved()["main"];
  EXPECT_EQ(main.size, (Size{900, 700}));
  EXPECT_EQ(main.position, (Point{150, 160}));
  EXPECT_EQ(main.visible, true);
  EXPECT_EQ(main.decorated, true);
  EXPECT_EQ(main.maximized, false);
  EXPECT_EQ(main.fullscreen, false);

  auto second_run = start_run();
  GtkWindow* window = new_window(640, 480);
  second_run->track("main", window);
  show_and_settle(window);
  EXPECT_EQ(size_of(window), (Size{900, 700}));
  EXPECT_EQ(position_of(window), (Point{150, 160}));
}

TEST_F(WindowStateKeeperTest, SavesShortlyAfterAResizeWithoutClosing) {
  auto run = start_run();
  GtkWindow* window = new_window(640, 480);
  run->track("main", window);
  show_and_settle(window);
  gtk_window_resize(window, 720, 530);

  // The window stays open, so the new size can reach the file only through a save triggered by the
  // resize.
  EXPECT_TRUE(run_until([&] { return saved()["main"].size == Size{720, 530}; }, 5s));
}

TEST_F(WindowStateKeeperTest, ExitSavesEveryOpenWindow) {
  auto run = start_run();
  GtkWindow* main = new_window(640, 480);
  GtkWindow* second = new_window(500, 400);
  run->track("main", main);
  run->track("window-1", second);
  show_and_settle(main);
  show_and_settle(second);

  // Neither window is closed and the main loop does not run before the file is read, so the save
  // has to be complete when this returns.
  run->save_all_now();

  StateMap state = saved();
  EXPECT_EQ(state["main"].size, (Size{640, 480}));
  EXPECT_EQ(state["window-1"].size, (Size{500, 400}));
}

// Size and position are judged separately: 820 by 610 is still restored while 9000, 9000 is
// dropped. The upper bounds expect a test display no larger than 1920 by 1080.
TEST_F(WindowStateKeeperTest, APositionOnNoConnectedMonitorIsNotRestored) {
  write_file(R"({"main": {"width": 820, "height": 610, "x": 9000, "y": 9000, "visible": true}})");

  auto run = start_run();
  GtkWindow* window = new_window(640, 480);
  run->track("main", window);
  show_and_settle(window);

  EXPECT_EQ(size_of(window), (Size{820, 610}));
  Point position = position_of(window);
  EXPECT_LT(position.x, 1920);
  EXPECT_LT(position.y, 1080);
}

TEST_F(WindowStateKeeperTest, ADamagedFileMeansDefaultsAWarningAndIsReplaced) {
  // The JSON breaks off after a key, so even the complete width of 820 must not be used.
  write_file("{\"main\": {\"width\": 820, \"height\"");

  auto run = start_run();
  // Taken before any window is tracked, so the warning has to come from constructing the keeper,
  // and exactly once.
  auto logged = warnings().take();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("window state"), std::string::npos) << logged[0];

  GtkWindow* window = new_window(640, 480);
  run->track("main", window);
  show_and_settle(window);
  EXPECT_EQ(size_of(window), (Size{640, 480}));

  close(window);
  // Reading this size back shows the file parses again, so the broken text was replaced.
  EXPECT_EQ(saved()["main"].size, (Size{640, 480}));
}

// The popup has a stored 820 by 610, opens at 300 by 200 and is resized to 350 by 250. Opening at
// 820 by 610 would mean it was restored, and 350 by 250 in the file would mean it was saved.
TEST_F(WindowStateKeeperTest, WindowsTheFilterRejectsAreNeitherRestoredNorSaved) {
  write_file(R"({"external-popup-main-1": {"width": 820, "height": 610}})");
  WindowStateOptions options;
  options.filter = [](std::string_view label) { return !label.starts_with("external-popup-"); };

  auto run = start_run(options);
  GtkWindow* popup = new_window(300, 200);
  GtkWindow* main = new_window(640, 480);
  run->track("external-popup-main-1", popup);
  run->track("main", main);
  show_and_settle(popup);
  show_and_settle(main);
  EXPECT_EQ(size_of(popup), (Size{300, 200}));
  gtk_window_resize(popup, 350, 250);
  run_for(100ms);

  run->save_all_now();

  StateMap state = saved();
  // Saving must carry over entries of rejected labels from the existing file, not write only the
  // tracked windows.
  EXPECT_EQ(state["external-popup-main-1"].size, (Size{820, 610}));  // untouched
  EXPECT_TRUE(state.contains("main"));
}

}  // namespace
}  // namespace sash::plugins::window_state
