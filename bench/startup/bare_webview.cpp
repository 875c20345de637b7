// The floor for start-up: one window, one web view, one page. Prints "loaded"
// once the page given as argv[1] has loaded, then quits.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>

namespace {

// GTK holds the reference of a toplevel until it is destroyed.
struct WidgetDestroyer {
  void operator()(GtkWidget* widget) const noexcept { gtk_widget_destroy(widget); }
};
using OwnedWindow = std::unique_ptr<GtkWidget, WidgetDestroyer>;

struct LoadOutcome {
  bool failed = false;
};

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  static_cast<LoadOutcome*>(data)->failed = true;
  std::fprintf(stderr, "bare_webview: loading %s failed: %s\n", uri, error->message);
  return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) {
    return;
  }
  if (!static_cast<LoadOutcome*>(data)->failed) {
    std::fputs("loaded\n", stdout);
    std::fflush(stdout);
  }
  gtk_main_quit();
}

// Closing by hand quits; the window itself goes with its owner.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer) {
  gtk_main_quit();
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s URL\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);

  LoadOutcome outcome;
  OwnedWindow window(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(GTK_WINDOW(window.get()), 1024, 768);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window.get()), view);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), &outcome);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &outcome);
  g_signal_connect(window.get(), "delete-event", G_CALLBACK(on_delete), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window.get());

  gtk_main();
  return outcome.failed ? 1 : 0;
}
