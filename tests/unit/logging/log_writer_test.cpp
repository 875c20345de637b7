// The log file: opening, appending and size-based rotation, on real files.

#include "src/logging/log_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <system_error>

#include "src/logging/compact_json.h"
#include "src/logging/log_file_error.h"
#include "src/logging/record.h"
#include "tests/unit/logging/temp_dir.h"

namespace corvane::logging {
namespace {

using testing::mode_of;
using testing::read_file;
using testing::TempDir;

// A record whose line (with its line feed) is exactly `bytes` long.
nlohmann::json record_of_size(std::size_t bytes, char fill = 'x') {
  // {"m":"..."}\n is 9 bytes around the text.
  return {{"m", std::string(bytes - 9, fill)}};
}

class LogWriterTest : public ::testing::Test {
 protected:
  LogWriterTest() { writer.dir = dir.path(); }

  std::filesystem::path current() const { return dir.path() / LOG_FILE_NAME; }
  // older(1) is the most recently rotated file; higher numbers are older.
  std::filesystem::path older(int n) const {
    return dir.path() / (std::string(LOG_FILE_NAME) + "." + std::to_string(n));
  }
  // The mode is set in a second step because the one a stream creates a file with depends on the
  // umask. The temporary stream is closed by then, so the text is already in the file.
  void put(const std::filesystem::path& path, const std::string& text, unsigned mode = 0600) {
    std::ofstream(path, std::ios::binary) << text;
    std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode));
  }

  // Declared before the writer, so the writer is destroyed first and the directory after it.
  TempDir dir;
  LogWriter writer;
};

TEST_F(LogWriterTest, FileNameCarriesServiceAndRuntime) {
  EXPECT_EQ(LOG_FILE_NAME, "corvane-desktop.sash.log.jsonl");
  // The defaults are 10,485,760 bytes for the current file and five older files. Tests of the
  // limit lower max_bytes so that a few short records reach it.
  EXPECT_EQ(writer.max_bytes, 10u * 1024 * 1024);
  EXPECT_EQ(writer.max_files, 5u);
}

TEST_F(LogWriterTest, CreatesTheFileWithMode0600) {
  // With no umask the 0600 must come from the code that opens the file and not from the user's
  // settings. The umask belongs to the whole process, hence it is put back.
  const mode_t previous_umask = ::umask(0);
  ASSERT_TRUE(open_log_file(writer));
  ::umask(previous_umask);
  EXPECT_TRUE(writer.file);
  EXPECT_EQ(writer.size, 0u);
  EXPECT_EQ(mode_of(current()), 0600u);
}

TEST_F(LogWriterTest, AppendsToAnExistingFileAndNarrowsItsMode) {
  put(current(), "earlier line\n", 0644);
  ASSERT_TRUE(open_log_file(writer));
  // "earlier line" and its line feed are 13 bytes. The size must start from what the file holds,
  // or the limit would be judged too late.
  EXPECT_EQ(writer.size, 13u);
  EXPECT_EQ(mode_of(current()), 0600u);
  ASSERT_TRUE(write_record(writer, {{"a", 1}}));
  EXPECT_EQ(read_file(current()), "earlier line\n{\"a\":1}\n");
  // {"a":1} is 7 bytes and the line feed makes 8, so the size ends at 21.
  EXPECT_EQ(writer.size, 13u + 8u);
}

TEST_F(LogWriterTest, FailedOpenKeepsThePreviousFile) {
  ASSERT_TRUE(open_log_file(writer));
  ASSERT_TRUE(write_record(writer, {{"a", 1}}));
  // The descriptor number is kept to show that the failed open neither closed nor replaced the
  // file in use.
  const int fd = writer.file.get();
  writer.dir = dir.path() / "missing";
  EXPECT_FALSE(open_log_file(writer));
  EXPECT_EQ(writer.file.get(), fd);
  EXPECT_EQ(writer.size, 8u);
}

TEST_F(LogWriterTest, RotatesOnlyWhenTheLimitWouldBePassed) {
  // The sizes run 60, then 60 + 40 = 100, which equals the limit and stays. The third record would
  // make 110, so the file is rotated first and the record starts the new one.
  writer.max_bytes = 100;
  ASSERT_TRUE(open_log_file(writer));
  ASSERT_TRUE(write_record(writer, record_of_size(60, 'a')));
  ASSERT_TRUE(write_record(writer, record_of_size(40, 'b')));  // exactly 100
  EXPECT_FALSE(std::filesystem::exists(older(1)));
  EXPECT_EQ(writer.size, 100u);

  ASSERT_TRUE(write_record(writer, record_of_size(10, 'c')));  // one line over
  EXPECT_EQ(read_file(older(1)).size(), 100u);
  EXPECT_EQ(read_file(current()), compact_json(record_of_size(10, 'c')) + "\n");
  EXPECT_EQ(writer.size, 10u);
  EXPECT_EQ(mode_of(current()), 0600u);
}

TEST_F(LogWriterTest, OneByteOverTheLimitRotates) {
  writer.max_bytes = 100;
  ASSERT_TRUE(open_log_file(writer));
  ASSERT_TRUE(write_record(writer, record_of_size(60)));
  // 60 + 41 = 101 passes the limit by one byte.
  ASSERT_TRUE(write_record(writer, record_of_size(41)));
  EXPECT_EQ(read_file(older(1)).size(), 60u);
  EXPECT_EQ(writer.size, 41u);
}

TEST_F(LogWriterTest, AnEmptyFileIsNeverRotated) {
  writer.max_bytes = 20;
  ASSERT_TRUE(open_log_file(writer));
  // 50 bytes exceed the limit of 20, but the file is still empty: rotating would put an empty file
  // among the older ones and the line would fit no better.
  ASSERT_TRUE(write_record(writer, record_of_size(50)));  // longer than the limit: whole
  EXPECT_FALSE(std::filesystem::exists(older(1)));
  EXPECT_EQ(writer.size, 50u);
  // The next line rotates it away and lands in the new file, however long.
  ASSERT_TRUE(write_record(writer, record_of_size(70)));
  EXPECT_EQ(read_file(older(1)).size(), 50u);
  EXPECT_EQ(read_file(current()).size(), 70u);
}

TEST_F(LogWriterTest, ExistingFileSizeCountsTowardTheLimit) {
  // 90 characters and a line feed are 91 bytes; the 10-byte record would bring them to 101, so the
  // limit is passed on the first write.
  put(current(), std::string(90, 'o') + "\n");
  writer.max_bytes = 100;
  ASSERT_TRUE(open_log_file(writer));
  ASSERT_TRUE(write_record(writer, record_of_size(10)));
  EXPECT_EQ(read_file(older(1)).size(), 91u);
}

TEST_F(LogWriterTest, RotationSkipsMissingOlderFiles) {
  // There is no older(1). The gap must not stop the rotation: 2 still moves to 3 and the current
  // file becomes 1, which leaves the gap at 2.
  put(older(2), "two\n");
  put(current(), "current\n");
  ASSERT_TRUE(open_log_file(writer));
  ASSERT_TRUE(rotate_log_files(writer));
  EXPECT_EQ(read_file(older(1)), "current\n");
  EXPECT_EQ(read_file(older(3)), "two\n");
  EXPECT_FALSE(std::filesystem::exists(older(2)));
  EXPECT_EQ(read_file(current()), "");
  EXPECT_EQ(writer.size, 0u);
}

TEST_F(LogWriterTest, RotationWithFiveOlderFilesDropsTheOldest) {
  for (int n = 1; n <= 5; ++n) {
    put(older(n), "old " + std::to_string(n) + "\n");
  }
  put(current(), "current\n");
  ASSERT_TRUE(open_log_file(writer));
  ASSERT_TRUE(rotate_log_files(writer));
  EXPECT_EQ(read_file(older(1)), "current\n");
  // Each file moved up by one, so older(2) holds "old 1" and older(5) holds "old 4"; "old 5" is
  // gone.
  for (int n = 2; n <= 5; ++n) {
    EXPECT_EQ(read_file(older(n)), "old " + std::to_string(n - 1) + "\n");
  }
  EXPECT_FALSE(std::filesystem::exists(older(6)));
  EXPECT_EQ(mode_of(current()), 0600u);
}

TEST_F(LogWriterTest, FailedRotationLeavesNoFileAndLosesTheLine) {
  writer.max_bytes = 20;
  put(older(2), "two\n");
  ASSERT_TRUE(open_log_file(writer));
  ASSERT_TRUE(write_record(writer, record_of_size(15)));
  // A directory that cannot be deleted in place of the oldest file.
  std::filesystem::create_directories(older(5) / "blocker");
  // 15 + 15 = 30 passes the limit of 20, so a rotation is tried. It stops at the directory in the
  // oldest place before any other file has moved, which is why "two" is still at 2.
  const auto failed = write_record(writer, record_of_size(15, 'y'));
  ASSERT_FALSE(failed);
  // The writer is left without a file but keeps its size. The 'y' record is in no file and is not
  // tried again.
  EXPECT_FALSE(writer.file);
  EXPECT_EQ(writer.size, 15u);
  EXPECT_EQ(read_file(older(2)), "two\n");
  EXPECT_EQ(read_file(current()).size(), 15u);

  // Without a file the writer first reopens the current file; once the way
  // is clear the rotation goes through.
  std::filesystem::remove_all(older(5));
  // Reopening finds the 15 bytes of the first record, so 15 + 15 = 30 asks for a rotation again.
  // This time the first record moves to 1, "two" to 3, and 'z' starts the new file.
  ASSERT_TRUE(write_record(writer, record_of_size(15, 'z')));
  EXPECT_EQ(read_file(older(1)).size(), 15u);
  EXPECT_EQ(read_file(current()), compact_json(record_of_size(15, 'z')) + "\n");
  EXPECT_EQ(read_file(older(3)), "two\n");
}

TEST_F(LogWriterTest, WithoutAFileAndNoWayToReopenTheRecordIsLost) {
  writer.dir = dir.path() / "gone";
  // No file was opened before this call, so write_record tries to open one itself and hands back
  // the error of that attempt.
  const auto failed = write_record(writer, {{"a", 1}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(writer.size, 0u);
}

TEST_F(LogWriterTest, WriteErrorLeavesTheSizeAlone) {
  // On Linux each write to /dev/full fails for lack of space. The descriptor is set directly
  // because open_log_file accepts regular files alone.
  writer.file = UniqueFd(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(writer.file);
  // A size other than zero shows both mistakes: a reset would give 0, and counting the lost 8
  // bytes would give 15.
  writer.size = 7;
  const auto failed = write_record(writer, {{"a", 1}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), std::errc::no_space_on_device);
  EXPECT_EQ(writer.size, 7u);
}

// Whatever stands at the log path instead of a regular file is neither
// written to nor waited on, when the file is opened and when it is reopened
// before a record; once it is gone, the next record creates the file.
TEST_F(LogWriterTest, OnlyARegularFileIsOpenedAtTheLogPath) {
  const std::filesystem::path target = dir.path() / "target";
  // `make` puts the object at the log path, and `error` is expected from the open and from the
  // later reopen alike. `reader` holds a FIFO's reading end for as long as the case runs.
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&, UniqueFd& reader)> make;
    std::error_code error;
  };
  const Case cases[] = {
      {"FIFO without a reader",
       [](const std::filesystem::path& path, UniqueFd&) {
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       },
       std::make_error_code(std::errc::no_such_device_or_address)},
      {"FIFO with a reader",
       [](const std::filesystem::path& path, UniqueFd& reader) {
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         // With a reader present a non-blocking open for writing succeeds, so the type of the
         // opened file has to be checked as well.
         reader = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
         ASSERT_TRUE(reader);
       },
       make_error_code(LogFileError::NotRegularFile)},
      {"symbolic link",
       [&target](const std::filesystem::path& path, UniqueFd&) {
         // The target is a regular file that could be opened. Following the link would succeed and
         // change it, which the checks on its text and mode would show.
         std::filesystem::create_symlink(target, path);
       },
       std::make_error_code(std::errc::too_many_symbolic_link_levels)},
      {"directory",
       [](const std::filesystem::path& path, UniqueFd&) {
         std::filesystem::create_directory(path);
       },
       std::make_error_code(std::errc::is_a_directory)},
  };
  for (const Case& c : cases) {
    put(target, "kept\n", 0644);
    UniqueFd reader;
    c.make(current(), reader);
    LogWriter fresh;
    fresh.dir = dir.path();
    const auto opened = open_log_file(fresh);
    ASSERT_FALSE(opened) << c.name;
    // The expected code is compared as a condition because make_error_code(std::errc) uses the
    // generic category, while an error from the operating system may carry the system category.
    EXPECT_EQ(opened.error(), c.error.default_error_condition()) << c.name;
    EXPECT_FALSE(fresh.file) << c.name;
    // The writer has no file, so this call takes the second way in, the reopen before a record.
    const auto written = write_record(fresh, {{"a", 1}});
    ASSERT_FALSE(written) << c.name;
    EXPECT_EQ(written.error(), c.error.default_error_condition()) << c.name;
    EXPECT_EQ(read_file(target), "kept\n") << c.name;
    EXPECT_EQ(mode_of(target), 0644u) << c.name;
    if (reader) {
      char byte;
      // 0 means that no writer has the FIFO open, and -1 that one has but sent nothing. A result
      // of 1 would be a byte of the log.
      EXPECT_LE(::read(reader.get(), &byte, 1), 0) << c.name;
    }

    std::filesystem::remove(current());
    ASSERT_TRUE(write_record(fresh, {{"a", 2}})) << c.name;
    EXPECT_EQ(read_file(current()), "{\"a\":2}\n") << c.name;
    EXPECT_EQ(mode_of(current()), 0600u) << c.name;
    // The next case needs the path free for its own object.
    std::filesystem::remove(current());
  }
}

// Objects and arrays in turn, innermost first; nothing may recurse per level.
TEST_F(LogWriterTest, AContextNested200000DeepIsWrittenWhole) {
  constexpr int kDepth = 200000;
  nlohmann::json context = "end";
  std::string opening;
  std::string closing;
  for (int level = 0; level < kDepth; ++level) {
    nlohmann::json outer;
    if (level % 2 == 0) {
      outer = nlohmann::json::array();
      // Moving keeps the cost of a level constant; a copy would walk the whole nested value again
      // each time.
      outer.push_back(std::move(context));
    } else {
      outer = nlohmann::json::object();
      outer["k"] = std::move(context);
    }
    context = std::move(outer);
    closing += level % 2 == 0 ? ']' : '}';
  }
  // The opening text runs from the outermost level inwards, so this loop counts down. With two
  // levels the value would be {"k":["end"]}: the opening part is {"k":[ and the closing part is
  // ]}.
  for (int level = kDepth - 1; level >= 0; --level) {
    opening += level % 2 == 0 ? "[" : "{\"k\":";
  }
  ASSERT_TRUE(open_log_file(writer));
  ASSERT_TRUE(write_record(writer, build_record("INFO", "deep", "", std::move(context))));
  const std::string line = read_file(current());
  // nlohmann::json keeps object keys sorted, so "level" follows "context". Finding it right after
  // the last bracket shows that nothing was cut off.
  EXPECT_NE(line.find("\"context\":" + opening + "\"end\"" + closing + ",\"level\":\"INFO\""),
            std::string::npos);
}

TEST(LogFileError, UnavailableHasItsText) {
  EXPECT_EQ(std::error_code(LogFileError::Unavailable).message(),
            "desktop log file is unavailable");
}

}  // namespace
}  // namespace corvane::logging
