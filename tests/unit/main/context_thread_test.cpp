#include "src/main/context_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "platform/panic/panic.h"

namespace corvane {
namespace {

TEST(ContextThread, RunsTheBodyOnANamedThreadWithAnEightMebibyteStack) {
  std::size_t stack_bytes = 0;
  std::string name;
  auto outcome = run_on_context_thread([&] {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack_bytes);
    pthread_attr_destroy(&attr);
    name = platform::current_thread_name();
  });
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, ContextThreadOutcome::Finished);
  EXPECT_GE(stack_bytes, CONTEXT_THREAD_STACK_BYTES);
  EXPECT_EQ(name, CONTEXT_THREAD_NAME);
}

TEST(ContextThread, APanicInTheBodyComesBackAsPanicked) {
  platform::set_panic_hook([](const platform::PanicInfo&) {});
  auto outcome = run_on_context_thread([] { platform::panic("context failed"); });
  platform::take_panic_hook();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, ContextThreadOutcome::Panicked);
}

TEST(ContextThreadOrExit, APanicEndsTheProcessWithStatus101AndTheFixedLine) {
  EXPECT_EXIT(
      {
        platform::set_panic_hook([](const platform::PanicInfo&) {});
        run_context_thread_or_exit([] { platform::panic("context failed"); });
      },
      ::testing::ExitedWithCode(101), "creating the generated application context panicked");
}

TEST(ContextThreadOrExit, ReturnsOnceTheBodyFinished) {
  bool ran = false;
  run_context_thread_or_exit([&] { ran = true; });
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace corvane
