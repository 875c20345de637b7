#pragma once

// What the shell does with a main window's new-window request and with a
// popup's navigations. Pure decisions on the parsed URL's scheme and text.

#include <string>
#include <string_view>

namespace corvane::external_windows {

inline constexpr std::string_view POPUP_TITLE = "Open in browser";
inline constexpr std::string_view POPUP_START_URL = "about:blank";
inline constexpr std::string_view POPUP_CLOSE_URL = "about:blank#corvane-close-popup";

// Injected at document start into a popup's top frame: the opener's close()
// on its handle becomes a navigation that the popup's handler turns into a
// destroy.
inline constexpr std::string_view POPUP_CLOSE_SCRIPT =
    "if (window === window.top && location.href === 'about:blank') { window.close = () => "
    "location.replace('about:blank#corvane-close-popup'); }";

inline constexpr std::string_view BROWSER_FAILURE_TEXT =
    "The default browser could not be opened. Close this window and try opening the sign-in "
    "page again.";

inline constexpr std::string_view LOG_TARGET = "corvane_desktop::external_windows";

// http, https and mailto, exact and lower case (parsing lower-cases schemes).
bool is_handoff_scheme(std::string_view scheme) noexcept;

enum class NewWindowDecision {
  ReservePopup,  // exactly about:blank: a hidden popup the page can keep a handle to
  OpenInBrowser,
  Deny,
};

NewWindowDecision decide_new_window(std::string_view scheme, std::string_view href) noexcept;

enum class PopupNavigationDecision {
  Close,    // the close shim's address
  Allow,    // about:blank itself
  HandOff,  // to the default browser, unless a hand-off is already running
  Refuse,
};

PopupNavigationDecision decide_popup_navigation(std::string_view scheme,
                                                std::string_view href) noexcept;

// Puts BROWSER_FAILURE_TEXT into the popup's page.
std::string browser_failure_script();

}  // namespace corvane::external_windows
