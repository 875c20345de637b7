/*
 * Shows and closes a window's web inspector and mirrors its state in the window's devtools_open
 * flag. Both set_devtools_open and the signal handlers connected by watch_devtools write the flag,
 * so it also follows an inspector that the user opens or closes.
 */
#include "framework/devtools.h"

#include "framework/loop_state.h"

namespace sash::detail {
namespace {

gboolean inspector_opened(WebKitWebInspector*, gpointer data) {
  static_cast<WindowState*>(data)->devtools_open = true;
  return FALSE;  // the inspector shows itself as usual
}

void inspector_closed(WebKitWebInspector*, gpointer data) {
  static_cast<WindowState*>(data)->devtools_open = false;
}

}  // namespace

bool devtools_open(const WindowState& window) {
  return !window.destroyed && window.devtools_open;
}

Result<void> set_devtools_open(WindowState& window, bool open) {
  // Tested before the web view is used; a destroyed window gives an error here and reads as closed
  // in devtools_open().
  if (window.destroyed) {
    return fail("the window \"" + window.label + "\" has been destroyed");
  }
  if (!window.devtools_enabled) {
    return fail("the developer tools are disabled for the window \"" + window.label + "\"");
  }
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(window.webview);
  if (open) {
    webkit_web_inspector_show(inspector);
    window.devtools_open = true;
  } else {
    webkit_web_inspector_close(inspector);
    window.devtools_open = false;
  }
  return {};
}

void watch_devtools(WindowState& window) {
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(window.webview);
  // The handlers get the bare address of the state and hold no reference, so it must outlive these
  // connections.
  g_signal_connect(inspector, "open-window", G_CALLBACK(inspector_opened), &window);
  g_signal_connect(inspector, "attach", G_CALLBACK(inspector_opened), &window);
  g_signal_connect(inspector, "closed", G_CALLBACK(inspector_closed), &window);
}

}  // namespace sash::detail
