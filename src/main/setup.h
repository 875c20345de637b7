#pragma once

// The setup callback: the run-time grant for the shell's own pages, the
// native menu, and the first window.

#include "framework/access/capability.h"
#include "framework/app.h"
#include "framework/menu.h"
#include "platform/url/url.h"

namespace corvane {

inline constexpr std::string_view DESKTOP_CAPABILITY_ID = "desktop-diagnostics";

// record_diagnostic and the developer-tools toggle for the hosted origin and
// the start page, in the windows "main" and "window-*".
sash::CapabilityRecord desktop_capability(const url::Url& hosted);

// The six submenus of native_menu_layout, as framework menu items.
sash::Result<sash::Menu> build_native_menu(const sash::App& app, const sash::AboutMetadata& about);

// The first failing step's error comes back unchanged.
sash::Result<void> setup_app(sash::App& app);

}  // namespace corvane
