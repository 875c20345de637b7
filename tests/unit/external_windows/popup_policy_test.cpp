/*
 * Checks, by tables and exact texts, how a request for a new window and a later navigation inside
 * a popup are decided, and how popups are labelled. Both decisions get the scheme and the whole
 * href as separate arguments, so the rows need no window or web view. The label tests tie a popup
 * to its parent through a shared prefix.
 */
#include "src/external_windows/popup_policy.h"

#include <gtest/gtest.h>

#include "src/external_windows/popup_label.h"

namespace corvane::external_windows {
namespace {

struct NewWindowCase {
  const char* scheme;
  const char* href;
  NewWindowDecision decision;
};

// The blank page has to match as a whole href: a fragment or a query after it turns ReservePopup
// into Deny. The upper-case HTTPS row is denied because the scheme is compared as given, so
// callers must pass it in lower case.
TEST(DecideNewWindow, OnlyBareAboutBlankReservesAPopup) {
  const NewWindowCase cases[] = {
      {"about", "about:blank", NewWindowDecision::ReservePopup},
      {"about", "about:blank#x", NewWindowDecision::Deny},
      {"about", "about:blank?x", NewWindowDecision::Deny},
      {"about", "about:srcdoc", NewWindowDecision::Deny},
      {"https", "https://accounts.example/sign-in", NewWindowDecision::OpenInBrowser},
      {"http", "http://example.test/", NewWindowDecision::OpenInBrowser},
      {"mailto", "mailto:a@example.test", NewWindowDecision::OpenInBrowser},
      {"tel", "tel:+1555", NewWindowDecision::Deny},
      {"ftp", "ftp://example.test/", NewWindowDecision::Deny},
      {"file", "file:///etc/passwd", NewWindowDecision::Deny},
      {"data", "data:text/html,x", NewWindowDecision::Deny},
      {"javascript", "javascript:alert(1)", NewWindowDecision::Deny},
      {"HTTPS", "HTTPS://unparsed.example/", NewWindowDecision::Deny},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_new_window(c.scheme, c.href), c.decision) << c.href;
  }
}

struct PopupNavigationCase {
  const char* scheme;
  const char* href;
  PopupNavigationDecision decision;
};

// The close address begins with the blank page that a popup may load, so its fragment alone
// separates Close from Allow, and a different fragment is refused.
TEST(DecidePopupNavigation, CloseShimThenBlankThenHandOff) {
  const PopupNavigationCase cases[] = {
      {"about", "about:blank#corvane-close-popup", PopupNavigationDecision::Close},
      {"about", "about:blank", PopupNavigationDecision::Allow},
      {"about", "about:blank#other", PopupNavigationDecision::Refuse},
      {"https", "https://accounts.example/", PopupNavigationDecision::HandOff},
      {"http", "http://127.0.0.1:9/", PopupNavigationDecision::HandOff},
      {"mailto", "mailto:x@example.test", PopupNavigationDecision::HandOff},
      {"data", "data:text/html,hi", PopupNavigationDecision::Refuse},
      {"blob", "blob:https://example.test/1", PopupNavigationDecision::Refuse},
      {"javascript", "javascript:void 0", PopupNavigationDecision::Refuse},
      {"corvane-start", "corvane-start://localhost/", PopupNavigationDecision::Refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decide_popup_navigation(c.scheme, c.href), c.decision) << c.href;
  }
}

TEST(PopupTexts, HaveTheirExactForms) {
  EXPECT_EQ(POPUP_CLOSE_SCRIPT.size(), 139u);
  // 31 is 11 characters for the blank page plus 20 for the fragment with its #, the length of the
  // href that yields Close above.
  EXPECT_EQ(POPUP_CLOSE_URL.size(), 31u);
  EXPECT_EQ(BROWSER_FAILURE_TEXT.size(), 98u);
  EXPECT_EQ(browser_failure_script(),
            "document.body.textContent = \"The default browser could not be opened. Close this "
            "window and try opening the sign-in page again.\";");
}

TEST(PopupLabel, NumbersFollowTheParentAndThePrefixKeepsParentsApart) {
  EXPECT_EQ(popup_label("main", 1), "external-popup-main-1");
  EXPECT_EQ(popup_label("window-2", 7), "external-popup-window-2-7");
  const std::string prefix = child_popup_prefix("window-1");
  EXPECT_EQ(prefix, "external-popup-window-1-");
  EXPECT_TRUE(has_prefix("external-popup-window-1-3", prefix));
  // The closing dash of the prefix rejects this label. Without it, window-1 would also claim the
  // popups of window-12.
  EXPECT_FALSE(has_prefix("external-popup-window-12-3", prefix));
  EXPECT_FALSE(has_prefix("external-popup-window-1", prefix));
  EXPECT_FALSE(has_prefix("window-1", prefix));
}

}  // namespace
}  // namespace corvane::external_windows
