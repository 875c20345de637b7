#include "framework/plugins/notification/notification_client.h"

#include <gtest/gtest.h>

#include "tests/engine/plugins/support/fake_notification_service.h"

namespace sash::plugins {
namespace {

using namespace std::chrono_literals;
using sash::testing::FakeNotificationService;

const DesktopNotification kNotification{"corvane", "Build finished", "All 12 checks passed", ""};

TEST(NotificationClient, DeliversAppNameTitleAndBodyToTheService) {
  FakeNotificationService service;
  ASSERT_EQ(service.error(), "");

  auto first = post_notification(kNotification, 5s);
  auto second = post_notification({"corvane", "Second", "", "dialog-information"}, 5s);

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
  auto posted = post_notification(kNotification, 5s);
  ASSERT_FALSE(posted.has_value());
  EXPECT_EQ(posted.error().message,
            "no desktop notification service is running on the session bus");
}

TEST(NotificationClient, GivesUpOnAServiceThatNeverAnswers) {
  FakeNotificationService service(FakeNotificationService::Mode::Silent);
  ASSERT_EQ(service.error(), "");

  auto posted = post_notification(kNotification, 300ms);

  ASSERT_FALSE(posted.has_value());
  EXPECT_EQ(posted.error().message, "the desktop notification service did not answer in time");
}

TEST(NotificationClient, RejectsTextThatIsNotUtf8) {
  FakeNotificationService service;
  auto posted = post_notification({"corvane", "bad \xff title", "", ""}, 5s);
  ASSERT_FALSE(posted.has_value());
  EXPECT_TRUE(service.wait_for(1, 200ms).empty());
}

}  // namespace
}  // namespace sash::plugins
