/*
 * Prepares the application in three steps: it grants the capability, installs the native menu and
 * opens the first main window. The first error stops the sequence and is returned from setup_app.
 * The menu starts as the data in native_menu_layout, which build_entry turns into framework items
 * one by one.
 */
#include "src/main/setup.h"

#include "platform/semver/semver.h"
#include "src/main/desktop_config.h"
#include "src/main/diagnostics_config.h"
#include "src/main/main_window.h"
#include "src/main/native_menu_layout.h"

namespace corvane {
namespace {

// Copies the view into a string and keeps "none" apart from an empty text, because none asks for
// the default text or for no accelerator.
std::optional<std::string> owned(std::optional<std::string_view> text) {
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

sash::Result<sash::MenuEntry> build_entry(const sash::App& app, const MenuItemLayout& entry,
                                          const sash::AboutMetadata& about) {
  // An item without a predefined kind is the shell's own. Its text is dereferenced unchecked,
  // which holds because shell() fills it in.
  if (!entry.predefined) {
    auto item = sash::MenuItem::create(app, std::string(entry.id), std::string(*entry.text), true,
                                       owned(entry.accelerator));
    if (!item) {
      return std::unexpected(item.error());
    }
    return sash::MenuEntry(std::move(*item));
  }
  const auto kind = *entry.predefined;
  // The About data goes along only with the About item; the other kinds get none.
  auto item = sash::PredefinedMenuItem::create(
      app, kind, owned(entry.text),
      kind == sash::PredefinedMenuItem::Kind::About ? std::optional(about) : std::nullopt);
  if (!item) {
    return std::unexpected(item.error());
  }
  return sash::MenuEntry(std::move(*item));
}

}  // namespace

// The window patterns cover "main" and the numbered windows. Popup labels start with
// "external-popup-" and match neither, so this record does not grant them its permissions.
sash::CapabilityRecord desktop_capability(const url::Url& hosted) {
  auto capability = sash::CapabilityRecord::start(std::string(DESKTOP_CAPABILITY_ID));
  capability.add_remote_url(hosted_origin_pattern(hosted.origin().ascii_serialization()))
      .add_remote_url(start_page_pattern())
      .add_window(std::string(MAIN_WINDOW_LABEL))
      .add_window("window-*")
      .add_permission("core:webview:allow-internal-toggle-devtools")
      .add_permission("allow-record-diagnostic");
  return capability;
}

sash::Result<sash::Menu> build_native_menu(const sash::App& app, const sash::AboutMetadata& about) {
  auto menu = sash::Menu::create(app);
  if (!menu) {
    return menu;
  }
  for (const SubmenuLayout& layout : native_menu_layout()) {
    // A fresh list for each submenu, moved into it once filled, so items keep the order of the
    // layout.
    std::vector<sash::MenuEntry> items;
    for (const MenuItemLayout& entry : layout.entries) {
      auto item = build_entry(app, entry, about);
      if (!item) {
        // Returning here drops the partly built menu; nothing has been installed yet.
        return std::unexpected(item.error());
      }
      items.push_back(std::move(*item));
    }
    auto submenu = sash::Submenu::create(app, std::string(layout.text), true, std::move(items));
    if (!submenu) {
      return std::unexpected(submenu.error());
    }
    if (auto appended = menu->append(std::move(*submenu)); !appended) {
      return std::unexpected(appended.error());
    }
  }
  return menu;
}

sash::Result<void> setup_app(sash::App& app) {
  const url::Url hosted = hosted_url();
  // Added before the window is built, so the permissions are in place when its first page loads.
  if (auto added = app.authority().add_capability(desktop_capability(hosted)); !added) {
    return added;
  }
  const sash::AboutMetadata about{std::string(ABOUT_NAME),
                                  platform::semver::to_string(app.package_info().version)};
  auto menu = build_native_menu(app, about);
  if (!menu) {
    return std::unexpected(menu.error());
  }
  if (auto previous = app.set_menu(std::move(*menu)); !previous) {
    return std::unexpected(previous.error());
  }
  // Uses the same label constant as the capability; with a different label the main window would
  // not match it.
  if (auto window = build_main_window(app, std::string(MAIN_WINDOW_LABEL), hosted_url()); !window) {
    return std::unexpected(window.error());
  }
  return {};
}

}  // namespace corvane
