/*
 * Maps a URL's scheme and text to a decision by exact comparison, keeping no state; whatever
 * matches no rule is denied or refused.
 */
#include "src/external_windows/popup_policy.h"

#include <nlohmann/json.hpp>

namespace corvane::external_windows {

bool is_handoff_scheme(std::string_view scheme) noexcept {
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

NewWindowDecision decide_new_window(std::string_view scheme, std::string_view href) noexcept {
  if (href == POPUP_START_URL) {
    return NewWindowDecision::ReservePopup;
  }
  if (is_handoff_scheme(scheme)) {
    return NewWindowDecision::OpenInBrowser;
  }
  return NewWindowDecision::Deny;
}

PopupNavigationDecision decide_popup_navigation(std::string_view scheme,
                                                std::string_view href) noexcept {
  if (href == POPUP_CLOSE_URL) {
    return PopupNavigationDecision::Close;
  }
  // The whole href must match: about:blank#x equals neither constant, and its scheme "about" is
  // not handed off, so it is refused.
  if (href == POPUP_START_URL) {
    return PopupNavigationDecision::Allow;
  }
  if (is_handoff_scheme(scheme)) {
    return PopupNavigationDecision::HandOff;
  }
  return PopupNavigationDecision::Refuse;
}

std::string browser_failure_script() {
  // dump() quotes and escapes the text, so a quote in it cannot end the script's string literal
  // early.
  return "document.body.textContent = " + nlohmann::json(BROWSER_FAILURE_TEXT).dump() + ";";
}

}  // namespace corvane::external_windows
