/*
 * Runs small bodies on the context thread and checks how each ending reaches the caller.
 * run_on_context_thread hands back Finished or Panicked, and an exception counts as a panic.
 * run_context_thread_or_exit returns only after a finished body and otherwise ends the process
 * with status 101. A hook set on the test thread also serves the context thread, so the cases that
 * set one take it out again.
 */
#include "src/main/context_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "platform/panic/panic.h"

namespace corvane {
namespace {

TEST(ContextThread, RunsTheBodyOnANamedThreadWithAnEightMebibyteStack) {
  std::size_t stack_bytes = 0;
  std::string name;
  // The body writes to locals of this test, which works because the call comes back only after the
  // body has ended.
  auto outcome = run_on_context_thread([&] {
    pthread_attr_t attr;
    // A failed ASSERT leaves only the lambda; stack_bytes then stays 0 and the size check below
    // fails too.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack_bytes);
    pthread_attr_destroy(&attr);
    name = platform::current_thread_name();
  });
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, ContextThreadOutcome::Finished);
  // At least, not exactly: the system may round a requested stack size up.
  EXPECT_GE(stack_bytes, CONTEXT_THREAD_STACK_BYTES);
  EXPECT_EQ(name, CONTEXT_THREAD_NAME);
}

TEST(ContextThread, APanicInTheBodyComesBackAsPanicked) {
  // An empty hook keeps the expected panic out of the test output.
  platform::set_panic_hook([](const platform::PanicInfo&) {});
  auto outcome = run_on_context_thread([] { platform::panic("context failed"); });
  platform::take_panic_hook();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, ContextThreadOutcome::Panicked);
}

TEST(ContextThread, AnExceptionInTheBodyIsReportedOnThatThreadAsAPanic) {
  std::string reported;
  platform::set_panic_hook([&](const platform::PanicInfo& info) {
    // The thread name in the text shows that the exception was turned into a panic on the context
    // thread, not carried over to the caller first.
    reported = std::string(info.thread_name) + ": " + std::string(info.message);
  });
  auto outcome = run_on_context_thread([] { throw std::runtime_error("context threw"); });
  // Taken out before the ASSERT, which can return early: the hook refers to the local string and
  // must not outlive it.
  platform::take_panic_hook();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, ContextThreadOutcome::Panicked);
  EXPECT_EQ(reported, std::string(CONTEXT_THREAD_NAME) + ": context threw");
}

// The default hook's report comes first, then the fixed line.
TEST(ContextThreadOrExit, APanicOrExceptionIsReportedThenEndsTheProcessWithStatus101) {
  struct Case {
    std::function<void()> body;
    const char* text;
  };
  const Case cases[] = {
      {[] { platform::panic("context failed"); }, "context failed"},
      {[] { throw std::runtime_error("context threw"); }, "context threw"},
  };
  for (const Case& c : cases) {
    // Each body runs in a child process, whose stderr must match the pattern; [^\n]* stands for
    // the source position, which changes with edits.
    EXPECT_EXIT(run_context_thread_or_exit(c.body), ::testing::ExitedWithCode(101),
                std::string("thread 'sash-gen-ctx' panicked at [^\n]*\n") + c.text +
                    "\n.*creating the generated application context panicked");
  }
}

TEST(ContextThreadOrExit, ReturnsOnceTheBodyFinished) {
  bool ran = false;
  run_context_thread_or_exit([&] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace corvane
