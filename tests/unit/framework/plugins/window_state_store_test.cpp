/*
 * Runs StateStore against real files, in a fresh temporary directory for each test. It covers
 * missing, damaged, oversized and non-regular files, and saving over a file that could not be
 * loaded. Results are often read back through a second StateStore, so they must come from the disk
 * and not from the object that saved them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>

#include "framework/plugins/window_state/state_store.h"

namespace sash::plugins::window_state {
namespace {

namespace fs = std::filesystem;

class WindowStateStore : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X in place, so it needs a writable buffer, and the path is only
    // taken over once the call has succeeded.
    std::string pattern = (fs::temp_directory_path() / "window-state-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // Neither directory above the file exists yet, so save has to create both.
    file_ = root_ / "config" / "com.example.app" / ".window-state.json";
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void write_file(const std::string& text) {
    fs::create_directories(file_.parent_path());
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // a load follows.
    std::ofstream(file_, std::ios::binary) << text;
  }

  static StateMap sample() {
    StateMap windows;
    windows["main"] = SavedWindow{Size{1200, 800}, Point{40, 50}, false, true, true, false};
    return windows;
  }

  fs::path root_;
  fs::path file_;
};

TEST_F(WindowStateStore, MissingFileIsAnEmptyState) {
  auto loaded = StateStore(file_).load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_TRUE(loaded->empty());
}

TEST_F(WindowStateStore, SaveCreatesTheDirectoryAndALaterStoreReadsItBack) {
  ASSERT_TRUE(StateStore(file_).save(sample()).has_value());

  auto loaded = StateStore(file_).load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(*loaded, sample());
}

TEST_F(WindowStateStore, SaveLeavesNoTemporaryFileBehind) {
  ASSERT_TRUE(StateStore(file_).save(sample()).has_value());
  // The second save meets an existing file, so the listing below covers both creating and
  // replacing.
  ASSERT_TRUE(StateStore(file_).save(StateMap{}).has_value());

  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(file_.parent_path())) {
    entries.push_back(entry.path().filename());
  }
  EXPECT_EQ(entries, std::vector<fs::path>{".window-state.json"});
}

TEST_F(WindowStateStore, DamagedFileIsAnErrorAndTheNextSaveReplacesIt) {
  write_file("{\"main\": {\"width\": ");
  // One store does all three steps: a failed load must not keep it from saving, nor from loading
  // what it saved.
  StateStore store(file_);

  auto loaded = store.load();
  ASSERT_FALSE(loaded.has_value());
  EXPECT_NE(loaded.error().find(".window-state.json"), std::string::npos) << loaded.error();

  ASSERT_TRUE(store.save(sample()).has_value());
  auto reloaded = store.load();
  ASSERT_TRUE(reloaded.has_value()) << reloaded.error();
  EXPECT_EQ(*reloaded, sample());
}

// Valid state padded with white space to `bytes` in all.
std::string padded_state(std::size_t bytes) {
  std::string text = R"({"main": {"width": 1200, "height": 800, "x": 40, "y": 50}})";
  // Goes in right after the opening brace, where JSON allows white space. bytes must not be less
  // than the length of the text, or the unsigned subtraction wraps around.
  text.insert(1, bytes - text.size(), ' ');
  return text;
}

TEST_F(WindowStateStore, AFileUpToOneMebibyteIsReadAndALargerOneIsDamaged) {
  write_file(padded_state(kMaxStateFileBytes));
  auto at_limit = StateStore(file_).load();
  ASSERT_TRUE(at_limit.has_value()) << at_limit.error();
  EXPECT_EQ(at_limit->at("main").size, (Size{1200, 800}));

  // One byte more than the limit, and still valid JSON, so only the size can cause the error.
  write_file(padded_state(kMaxStateFileBytes + 1));
  StateStore store(file_);
  auto over = store.load();
  ASSERT_FALSE(over.has_value());
  EXPECT_NE(over.error().find("larger than 1 MiB"), std::string::npos) << over.error();

  ASSERT_TRUE(store.save(sample()).has_value());
  auto replaced = store.load();
  ASSERT_TRUE(replaced.has_value()) << replaced.error();
  EXPECT_EQ(*replaced, sample());
}

struct OtherFileCase {
  const char* name;
  // Puts something at `file` in place of a plain state file.
  void (*make)(const fs::path& file);
  bool loads;
};

// Waits for a load that may block; a blocked one is set free by a writer that
// opens and closes the FIFO, so the test fails instead of hanging.
std::expected<StateMap, std::string> load_before_a_deadline(const fs::path& file, bool& blocked) {
  // The async policy forces a thread of its own. A deferred task would never become ready in
  // wait_for and would then run, and perhaps block, inside get. Capturing file by reference works
  // because get returns before this function does.
  auto loading = std::async(std::launch::async, [&file] { return StateStore(file).load(); });
  blocked = loading.wait_for(std::chrono::seconds(2)) != std::future_status::ready;
  // A non-blocking open for writing succeeds on a FIFO only while a reader is there. It wakes a
  // load stuck in open, and the close then gives it end of file, so get can return.
  if (blocked) {
    ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  }
  return loading.get();
}

TEST_F(WindowStateStore, AnythingButARegularFileIsDamagedAndLoadsWithoutBlocking) {
  const OtherFileCase cases[] = {
      {"directory", [](const fs::path& file) { fs::create_directories(file); }, false},
      {"FIFO without a writer",
       [](const fs::path& file) {
         fs::create_directories(file.parent_path());
         // Opening a FIFO for reading normally waits until a writer appears, which is what load
         // has to avoid.
         ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
       },
       false},
      {"link to a regular state file",
       [](const fs::path& file) {
         fs::create_directories(file.parent_path());
         const fs::path target = file.parent_path() / "kept-elsewhere.json";
         std::ofstream(target) << R"({"main": {"width": 1200, "height": 800}})";
         // The link is followed, so what counts is the regular file behind it.
         fs::create_symlink(target, file);
       },
       true},
  };
  for (const OtherFileCase& row : cases) {
    SCOPED_TRACE(row.name);
    // Clears what the previous row left, as mkfifo and create_symlink both fail if the name is
    // already taken.
    fs::remove_all(file_.parent_path());
    row.make(file_);
    bool blocked = false;

    auto loaded = load_before_a_deadline(file_, blocked);

    EXPECT_FALSE(blocked);
    if (row.loads) {
      ASSERT_TRUE(loaded.has_value()) << loaded.error();
      EXPECT_EQ(loaded->at("main").size, (Size{1200, 800}));
    } else {
      ASSERT_FALSE(loaded.has_value());
      // The refusal has to name the file, as it does for damaged text.
      EXPECT_NE(loaded.error().find(".window-state.json"), std::string::npos) << loaded.error();
    }
  }
}

}  // namespace
}  // namespace sash::plugins::window_state
