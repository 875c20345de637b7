#include "platform/panic/panic.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Allocations of at least this many bytes fail while it is not zero, as under
// memory pressure; small ones still succeed.
std::atomic<std::size_t> failing_allocation_size{0};

}  // namespace

void* operator new(std::size_t size) {
  const std::size_t failing = failing_allocation_size.load();
  if (failing != 0 && size >= failing) {
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}

// These are the pair of the operator new above, which g++ cannot tell once
// they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
#pragma GCC diagnostic pop

namespace {

// Restores the default hook so tests do not see each other's hooks.
class PanicHookTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::set_panic_hook(nullptr); }
};

TEST_F(PanicHookTest, HookReceivesMessageAndCallerLocation) {
  std::string message;
  std::string file;
  std::uint32_t line = 0;
  platform::set_panic_hook([&](const platform::PanicInfo& info) {
    message = info.message;
    file = info.file;
    line = info.line;
  });
  const std::uint32_t expected_line = __LINE__ + 1;
  auto caught = platform::catch_panic([] { platform::panic("broken: reason"); });
  ASSERT_TRUE(caught.has_value());
  EXPECT_EQ(*caught, "broken: reason");
  EXPECT_EQ(message, "broken: reason");
  EXPECT_NE(file.find("panic_test.cpp"), std::string::npos);
  EXPECT_EQ(line, expected_line);
}

TEST_F(PanicHookTest, NewHookCanChainToThePreviousOne) {
  std::vector<std::string> calls;
  platform::set_panic_hook([&](const platform::PanicInfo&) { calls.push_back("first"); });
  platform::PanicHook previous = platform::take_panic_hook();
  platform::set_panic_hook([&, previous](const platform::PanicInfo& info) {
    calls.push_back("second");
    previous(info);
  });
  platform::catch_panic([] { platform::panic("x"); });
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "first"}));
}

TEST_F(PanicHookTest, TakeHookRestoresTheDefault) {
  int calls = 0;
  platform::set_panic_hook([&](const platform::PanicInfo&) { ++calls; });
  platform::take_panic_hook();
  ::testing::internal::CaptureStderr();
  platform::catch_panic([] { platform::panic("after take"); });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(calls, 0);
  EXPECT_NE(err.find("after take"), std::string::npos);
}

TEST_F(PanicHookTest, DefaultHookNamesThreadAndLocation) {
  ::testing::internal::CaptureStderr();
  std::thread worker([] {
    pthread_setname_np(pthread_self(), "test-worker");
    platform::catch_panic([] { platform::panic("worker failed"); });
  });
  worker.join();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("thread 'test-worker' panicked at ", 0), 0u) << err;
  EXPECT_NE(err.find("panic_test.cpp:"), std::string::npos);
  EXPECT_NE(err.find(":\nworker failed\n"), std::string::npos) << err;
}

TEST_F(PanicHookTest, MainThreadIsNamedMain) {
  EXPECT_EQ(platform::current_thread_name(), "main");
}

TEST_F(PanicHookTest, PanicInsideAHookStillUnwindsWithTheOriginalMessage) {
  platform::set_panic_hook([](const platform::PanicInfo&) { platform::panic("hook failed"); });
  auto caught = platform::catch_panic([] { platform::panic("original"); });
  ASSERT_TRUE(caught);
  EXPECT_EQ(*caught, "original");
}

TEST_F(PanicHookTest, AnyOtherExceptionIsReportedAsAPanicWithItsText) {
  struct Case {
    const char* name;
    std::function<void()> body;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"runtime_error", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
      {"bad_alloc", [] { throw std::bad_alloc(); }, std::bad_alloc().what()},
      {"not an exception", [] { throw 42; }, "unknown exception"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> messages;
    std::string file;
    std::uint32_t line = 0;
    platform::set_panic_hook([&](const platform::PanicInfo& info) {
      messages.emplace_back(info.message);
      file = info.file;
      line = info.line;
    });
    const std::uint32_t expected_line = __LINE__ + 1;
    const auto caught = platform::catch_panic(c.body);
    ASSERT_TRUE(caught.has_value()) << c.name;
    EXPECT_EQ(*caught, c.text) << c.name;
    EXPECT_EQ(messages, std::vector<std::string>{c.text}) << c.name;
    EXPECT_NE(file.find("panic_test.cpp"), std::string::npos) << c.name;
    EXPECT_EQ(line, expected_line) << c.name;
  }
}

TEST_F(PanicHookTest, AnExceptionInsideAHookIsNotReportedAgain) {
  int calls = 0;
  platform::set_panic_hook([&](const platform::PanicInfo&) {
    ++calls;
    (void)platform::catch_panic([] { throw std::runtime_error("inside the hook"); });
  });
  const auto caught = platform::catch_panic([] { throw std::runtime_error("outside"); });
  ASSERT_TRUE(caught);
  EXPECT_EQ(*caught, "outside");
  EXPECT_EQ(calls, 1);
}

// The exception is made before allocations fail; only catch_panic's own
// copies of its text meet the failure.
TEST_F(PanicHookTest, AnExceptionWhoseTextCannotBeCopiedIsStillReported) {
  const std::string long_text(4096, 'x');
  struct Case {
    const char* name;
    std::exception_ptr thrown;
    bool reported_here;
  };
  const Case cases[] = {
      {"runtime_error", std::make_exception_ptr(std::runtime_error(long_text)), true},
      {"panic", std::make_exception_ptr(platform::Panic(long_text)), false},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          std::size_t reported = 0;
          platform::set_panic_hook(
              [&reported](const platform::PanicInfo& info) { reported = info.message.size(); });
          failing_allocation_size.store(1024);
          const auto caught = platform::catch_panic([&c] { std::rethrow_exception(c.thrown); });
          failing_allocation_size.store(0);
          if (!caught || !caught->empty()) {
            std::_Exit(2);
          }
          std::_Exit(reported == (c.reported_here ? long_text.size() : 0) ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
  }
}

TEST_F(PanicHookTest, CatchPanicReportsNothingWhenBodyReturns) {
  EXPECT_FALSE(platform::catch_panic([] {}).has_value());
}

}  // namespace
