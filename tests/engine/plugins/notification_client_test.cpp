/*
 * Posts desktop notifications through post_notification and checks what its callback is given,
 * with a fake service on the bus or with none. post_and_wait turns the callback into a return
 * value by running the main context; the flood test posts directly, so that many requests are
 * pending together. A test that needs a service builds its fake before the first post, and the
 * test without one relies on no earlier fake being left on the bus.
 */
#include "framework/plugins/notification/notification_client.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/engine/plugins/support/fake_notification_service.h"
#include "tests/engine/plugins/support/main_loop.h"

namespace sash::plugins {
namespace {

using namespace std::chrono_literals;
using sash::testing::FakeNotificationService;
using sash::testing::run_until;

const DesktopNotification kNotification{"corvane", "Build finished", "All 12 checks passed", ""};

// Posts and runs this thread's main context until the answer comes.
Result<std::uint32_t> post_and_wait(const DesktopNotification& notification,
                                    std::chrono::milliseconds timeout) {
  std::optional<Result<std::uint32_t>> answer;
  post_notification(notification, timeout,
                    [&answer](Result<std::uint32_t> posted) { answer = std::move(posted); });
  // The extra 5 s let the client report its own time-out first: a 300 ms post is waited for up to
  // 5.3 s, so "no answer came" means the callback never ran.
  if (!run_until([&] { return answer.has_value(); }, timeout + 5s)) {
    return fail("no answer came");
  }
  return *answer;
}

TEST(NotificationClient, DeliversAppNameTitleAndBodyToTheService) {
  FakeNotificationService service;
  ASSERT_EQ(service.error(), "");

  auto first = post_and_wait(kNotification, 5s);
  auto second = post_and_wait({"corvane", "Second", "", "dialog-information"}, 5s);

  ASSERT_TRUE(first.has_value()) << first.error().message;
  ASSERT_TRUE(second.has_value()) << second.error().message;
  EXPECT_NE(*first, *second);
  auto received = service.wait_for(2, 5s);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].app_name, "corvane");
  EXPECT_EQ(received[0].title, "Build finished");
  EXPECT_EQ(received[0].body, "All 12 checks passed");
  EXPECT_EQ(received[1].icon, "dialog-information");
}

TEST(NotificationClient, FailsClearlyWhenNoServiceRuns) {
  auto posted = post_and_wait(kNotification, 5s);
  ASSERT_FALSE(posted.has_value());
  EXPECT_EQ(posted.error().message,
            "no desktop notification service is running on the session bus");
}

TEST(NotificationClient, GivesUpOnAServiceThatNeverAnswers) {
  FakeNotificationService service(FakeNotificationService::Mode::Silent);
  ASSERT_EQ(service.error(), "");

  auto posted = post_and_wait(kNotification, 300ms);

  ASSERT_FALSE(posted.has_value());
  EXPECT_EQ(posted.error().message, "the desktop notification service did not answer in time");
}

// Posting returns at once, so a dozen calls to a hung service are all on their
// way together and each gives up on its own deadline.
TEST(NotificationClient, ManyNotificationsToAHungServiceWaitSideBySide) {
  FakeNotificationService service(FakeNotificationService::Mode::Silent);
  ASSERT_EQ(service.error(), "");
  constexpr std::size_t kCount = 12;
  std::vector<Result<std::uint32_t>> answers;

  const auto started = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < kCount; ++i) {
    // Callbacks run from this thread's main context, so the vector needs no lock.
    post_notification(kNotification, 2s, [&answers](Result<std::uint32_t> posted) {
      answers.push_back(std::move(posted));
    });
  }
  const auto returned = std::chrono::steady_clock::now();

  // No main context has run since the first post, so an answer here would mean a callback was run
  // inside post_notification.
  EXPECT_TRUE(answers.empty());
  // The 0 ms wait only looks, while run_until drives the posts. 1.5 s is below the 2 s deadline,
  // so all twelve arrive while they are still pending.
  EXPECT_TRUE(run_until([&] { return service.wait_for(kCount, 0ms).size() == kCount; }, 1500ms));
  ASSERT_TRUE(run_until([&] { return answers.size() == kCount; }, 10s));
  const auto answered = std::chrono::steady_clock::now();
  // Twelve blocking posts would need 12 x 2 s = 24 s before this point.
  EXPECT_LT(returned, started + 2s);
  // Side by side: all of them within one time-out, not one after another.
  EXPECT_LT(answered, started + 4s);
  for (const auto& answer : answers) {
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().message, "the desktop notification service did not answer in time");
  }
}

TEST(NotificationClient, RejectsTextThatIsNotUtf8) {
  FakeNotificationService service;
  // The byte 0xff occurs nowhere in valid UTF-8, and the space after it ends the hex escape.
  auto posted = post_and_wait({"corvane", "bad \xff title", "", ""}, 5s);
  ASSERT_FALSE(posted.has_value());
  EXPECT_EQ(posted.error().message, "a notification text is not valid UTF-8");
  // The text is refused before anything is sent, so the running service sees nothing.
  EXPECT_TRUE(service.wait_for(1, 200ms).empty());
}

}  // namespace
}  // namespace sash::plugins
