// The floor for the benchmarks: one window of the shell's default size, one
// web view, the page given as argv[1]. Runs until it is closed or killed.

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

// The shell's default inner size.
constexpr int kWidth = 1440;
constexpr int kHeight = 960;

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  std::fprintf(stderr, "bare_webview: loading %s failed: %s\n", uri, error->message);
  return FALSE;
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

  OwnedWindow window(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(GTK_WINDOW(window.get()), kWidth, kHeight);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window.get()), view);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(window.get(), "delete-event", G_CALLBACK(on_delete), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window.get());

  gtk_main();
  return 0;
}
