/*
 * Answers a new-window request by switching on decide_new_window. A request to reserve a popup
 * ends in build_popup, which gives the window its label, its navigation filter and its hand-off
 * flag. From then on handle_popup_navigation decides what the popup may load. On the other paths,
 * including a failed build, the requesting page is denied a window.
 */
#include "src/external_windows/new_window.h"

#include "framework/plugins/opener/open_url.h"
#include "platform/log/log.h"
#include "src/external_windows/popup_label.h"
#include "src/external_windows/popup_lifecycle.h"
#include "src/external_windows/popup_policy.h"

namespace corvane::external_windows {

std::atomic<std::uint64_t> POPUP_COUNTER{1};

namespace {

sash::Result<sash::Window> build_popup(const NewWindowContext& context, const url::Url& url,
                                       const sash::NewWindowFeatures& features) {
  // fetch_add returns the value before the increment, so the first popup of parent "main" is
  // external-popup-main-1. A failed build still uses up its number.
  std::string label = popup_label(context.parent_label, POPUP_COUNTER.fetch_add(1));
  // Copies label, which the next statement moves into the builder. The flag is behind a shared_ptr
  // so that the filter and its hand-off tasks see one state.
  PopupNavigationContext navigation{context.app, label, std::make_shared<std::atomic<bool>>(false)};
  sash::WindowBuilder builder(context.app, std::move(label), sash::WebviewUrl::external(url));
  builder.title(std::string(POPUP_TITLE));
  if (features.position) {
    builder.position(features.position->x, features.position->y);
  }
  if (features.size) {
    builder.inner_size(features.size->width, features.size->height);
  }
  // The popup stays hidden until open_in_browser fails and shows it with the failure text.
  builder.related_view(features.opener)
      .visible(false)
      .focused(false)
      .skip_taskbar(true)
      .initialization_script_for_main_only(std::string(POPUP_CLOSE_SCRIPT))
      .on_navigation([navigation = std::move(navigation)](const url::Url& target) {
        return handle_popup_navigation(navigation, target);
      })
      .on_new_window(deny_new_window);
  return builder.build();
}

}  // namespace

sash::NewWindowResponse handle_new_window(const NewWindowContext& context, const url::Url& url,
                                          const sash::NewWindowFeatures& features) {
  switch (decide_new_window(url.scheme(), url.href())) {
    case NewWindowDecision::ReservePopup: {
      auto popup = build_popup(context, url, features);
      if (!popup) {
        platform::log::error(LOG_TARGET, "external_popup_reservation_failed");
        return sash::NewWindowResponse::deny();
      }
      return sash::NewWindowResponse::create(std::move(*popup));
    }
    case NewWindowDecision::OpenInBrowser:
      // A failed open is only logged; the page gets the same denial either way.
      if (!sash::plugins::open_url(url.href())) {
        platform::log::error(LOG_TARGET, "external_browser_open_failed");
      }
      return sash::NewWindowResponse::deny();
    case NewWindowDecision::Deny:
      break;
  }
  return sash::NewWindowResponse::deny();
}

}  // namespace corvane::external_windows
