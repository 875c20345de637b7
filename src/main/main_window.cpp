/*
 * Builds a main window that opens on the start page with the hosted URL as its target, and ties
 * the window's popups to its lifetime. The link between a window and its popups is the label
 * alone: a prefix made from it picks out the popups to close. Page loads are sorted by
 * page_surface and go to the desktop log.
 */
#include "src/main/main_window.h"

#include "src/external_windows/new_window.h"
#include "src/external_windows/popup_label.h"
#include "src/external_windows/popup_lifecycle.h"
#include "src/main/desktop_config.h"
#include "src/main/desktop_event.h"
#include "src/main/diagnostics_config.h"
#include "src/main/navigation_policy.h"
#include "src/main/page_surface.h"
#include "web/page_texts.h"

namespace corvane {

sash::Result<sash::Window> build_main_window(const sash::App& app, std::string label,
                                             url::Url hosted) {
  const DesktopConfig config = desktop_config();
  // Must be made before `label` is moved into the builder below.
  external_windows::NewWindowContext new_window_context{app, label};
  url::Url start = start_page_url(hosted.href());

  sash::WindowBuilder builder(app, std::move(label),
                              sash::WebviewUrl::custom_protocol(std::move(start)));
  // The gesture callback captures the origin by value, because `hosted` is a parameter and is gone
  // once this function returns.
  builder.title(config.name)
      .inner_size(config.width, config.height)
      .min_inner_size(config.min_width, config.min_height)
      .devtools(true)
      .disable_drag_drop_handler()
      // Sign-in code often opens its window after an await or from a timer;
      // other sites shown in the window still need the user's click.
      .open_windows_without_gesture(
          [origin = hosted.origin()](const url::Url& page) { return page.origin() == origin; })
      .on_navigation([](const url::Url& url) { return allow_main_navigation(url); })
      .on_new_window([context = std::move(new_window_context)](
                         const url::Url& url, const sash::NewWindowFeatures& features) {
        return external_windows::handle_new_window(context, url, features);
      })
      .initialization_script_for_main_only(
          diagnostics_init_script(web::DIAGNOSTICS_SCRIPT, hosted.origin().ascii_serialization()))
      .initialization_script_for_main_only(std::string(web::FIND_SCRIPT))
      .on_page_load(log_page_load);

  auto window = builder.build();
  if (!window) {
    return window;
  }
  // Asks the window for its label, since the parameter has been moved from. The dash that ends the
  // prefix keeps numbered windows apart: "external-popup-window-1-" does not match a popup of
  // window-10.
  PopupCleanupContext cleanup{window->app(), external_windows::child_popup_prefix(window->label())};
  window->on_window_event([cleanup = std::move(cleanup)](const sash::WindowEvent& event) {
    close_child_popups(cleanup, event);
  });
  return window;
}

// Any event other than Started is logged as finished. The record names the kind of page and the
// window, not the address.
void log_page_load(const sash::Window& window, const url::Url& url, sash::PageLoadEvent event) {
  const std::string_view msg =
      event == sash::PageLoadEvent::Started ? "page_load_started" : "page_load_finished";
  const PageSurface surface = page_surface(url, hosted_url());
  nlohmann::json context = nlohmann::json::object();
  context["surface"] = surface_text(surface);
  context["window"] = window.label();
  write_desktop_event("INFO", msg, "", std::move(context));
}

void close_child_popups(const PopupCleanupContext& context, const sash::WindowEvent& event) {
  if (event.kind != sash::WindowEvent::Kind::Destroyed) {
    return;
  }
  // Goes through all open windows and requests a close by label for those that match; other main
  // windows and their popups stay open.
  for (const auto& [label, window] : context.app.windows()) {
    if (external_windows::has_prefix(label, context.popup_prefix)) {
      external_windows::spawn_popup_close(context.app, label);
    }
  }
}

}  // namespace corvane
