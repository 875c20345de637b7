#pragma once

// The toolkit objects behind a Window, for the framework's own plugins (which
// need GTK signals and geometry calls of their own). Main thread only; nullptr
// once the window is destroyed.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/window.h"

namespace sash {

GtkWindow* native_window(const Window& window);
WebKitWebView* native_webview(const Window& window);

}  // namespace sash
