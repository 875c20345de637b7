/*
 * Lets a synchronous test drive a WebKitGTK view. Calls that WebKit answers asynchronously are
 * started here, and run_until then iterates the default main context until their callback has set
 * a flag or counter. The web context and its scheme handler slot are shared by the whole process,
 * while each fixture has its own view, script manager and offscreen window. Callbacks write
 * through raw pointers into fixture fields or stack objects, so these must outlive any callback
 * still pending.
 */
#include "tests/engine/pages/web_view_fixture.h"

#include <gtk/gtk.h>

#include <memory>
#include <thread>
#include <utility>

namespace corvane::pages_test {
namespace {

// The scheme is registered only once, on the shared context, so the handler sits in a replaceable
// slot that each test can fill and clear.
WebViewFixture::SchemeHandler& start_page_handler() {
  static WebViewFixture::SchemeHandler handler;
  return handler;
}

void on_start_page_request(WebKitURISchemeRequest* request, gpointer) {
  if (start_page_handler()) {
    start_page_handler()(request);
    return;
  }
  // Without a handler the request is finished with an error, so the load fails instead of staying
  // open.
  GErrorHandle error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no handler"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// WebKit reports a load as finished after a failure too, so this counts ended loads, not
// successful ones.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer counter) {
  if (event == WEBKIT_LOAD_FINISHED) {
    ++*static_cast<int*>(counter);
  }
}

// Marks the test as failed and sets the flag that load() reads. Returning FALSE leaves WebKit's
// own error handling to run.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                        gpointer failed) {
  *static_cast<bool*>(failed) = true;
  ADD_FAILURE() << "loading " << uri << " failed: " << error->message;
  return FALSE;
}

// Outcome of one eval() call. The callback fills either json or error and then sets done.
struct Evaluation {
  bool done = false;
  std::string json;
  std::string error;
};

void on_evaluated(GObject* source, GAsyncResult* result, gpointer data) {
  auto& evaluation = *static_cast<Evaluation*>(data);
  GError* raw_error = nullptr;
  // The finish call returns null and sets the error on failure. Both handles accept null, since
  // unique_ptr then skips its deleter.
  GObjectHandle<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
      WEBKIT_WEB_VIEW(source), result, &raw_error));
  GErrorHandle error(raw_error);
  if (error) {
    evaluation.error = error->message;
  } else if (value && jsc_value_is_string(value.get())) {
    GCharHandle text(jsc_value_to_string(value.get()));
    evaluation.json = text.get();
  } else {
    evaluation.error = "the evaluation gave no JSON text";
  }
  evaluation.done = true;
}

struct Snapshot {
  bool done = false;
  bool written = false;
  std::string path;
};

void on_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
  auto& snapshot = *static_cast<Snapshot*>(data);
  GError* raw_error = nullptr;
  cairo_surface_t* surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &raw_error);
  GErrorHandle error(raw_error);
  if (surface != nullptr) {
    snapshot.written =
        cairo_surface_write_to_png(surface, snapshot.path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
  }
  // Set on failure as well, because snapshot() waits for it in either case.
  snapshot.done = true;
}

}  // namespace

WebKitWebContext* WebViewFixture::context() {
  // The initialiser runs once per process, at the first use. GTK is initialised in it because the
  // views and windows created later depend on that.
  static WebKitWebContext* const shared = [] {
    gtk_init(nullptr, nullptr);
    WebKitWebContext* created = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme(created, "corvane-start", &on_start_page_request,
                                           nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(created), "corvane-start");
    return created;
  }();
  return shared;
}

void WebViewFixture::set_start_page_handler(SchemeHandler handler) {
  start_page_handler() = std::move(handler);
}

WebViewFixture::WebViewFixture() : content_(webkit_user_content_manager_new()) {
  WebKitWebContext* web_context = context();
  // The context and the content manager can only be given at construction, hence g_object_new with
  // properties.
  web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                           "user-content-manager", content_.get(), nullptr));
  // The offscreen window gives the view a real size and a GdkWindow without showing anything on
  // the desktop. press_key() and snapshot() depend on that.
  window_ = gtk_offscreen_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
  gtk_widget_show_all(window_);
  g_signal_connect(web_view_, "load-changed", G_CALLBACK(on_load_changed), &finished_loads_);
  g_signal_connect(web_view_, "load-failed", G_CALLBACK(on_load_failed), &load_failed_);
}

WebViewFixture::~WebViewFixture() {
  // Disconnects first, so that signals raised while the view is torn down do not write to fields
  // of a dying object.
  g_signal_handlers_disconnect_by_data(web_view_, &finished_loads_);
  g_signal_handlers_disconnect_by_data(web_view_, &load_failed_);
  // The window owns the web view; destroying it releases both.
  gtk_widget_destroy(window_);
  pump(std::chrono::milliseconds(20));
}

void WebViewFixture::press_key(unsigned keyval, unsigned modifiers) {
  GdkDisplay* display = gdk_display_get_default();
  GdkKeymapKey* raw_keys = nullptr;
  gint key_count = 0;
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &raw_keys,
                                    &key_count);
  // The key array must be released with g_free. The handle exists only for that, hence the cast,
  // and raw_keys stays usable until the function ends.
  const GCharHandle keys(reinterpret_cast<char*>(raw_keys));
  for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    const std::unique_ptr<GdkEvent, decltype(&gdk_event_free)> event(gdk_event_new(type),
                                                                     &gdk_event_free);
    // The event owns a reference to its window.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(web_view_))));
    event->key.keyval = keyval;
    event->key.state = modifiers;
    event->key.time = GDK_CURRENT_TIME;
    // The first key that produces the value is used, or code 0 if the keymap has none.
    event->key.hardware_keycode = key_count > 0 ? static_cast<guint16>(raw_keys[0].keycode) : 0;
    gdk_event_set_device(event.get(), gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event.get());
  }
}

// Works byte by byte, so it suits ASCII text. Only capital letters get the shift modifier: "aB"
// sends a plain, then B with shift.
void WebViewFixture::type_text(std::string_view text) {
  for (const char c : text) {
    const bool upper = c >= 'A' && c <= 'Z';
    press_key(gdk_unicode_to_keyval(static_cast<unsigned char>(c)), upper ? GDK_SHIFT_MASK : 0);
  }
}

// The text is placed inside Boolean(...), so it must be a single expression. The deadline is
// checked only between evaluations, so the condition is tried at least once and a slow evaluation
// can overrun the timeout.
bool WebViewFixture::wait_for(const std::string& expression, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (eval("return Boolean(" + expression + ");") != true) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    pump(std::chrono::milliseconds(10));
  }
  return true;
}

void WebViewFixture::add_script(std::string_view source, Frames frames) {
  // WebKit expects a terminated string, which a string_view does not guarantee.
  const std::string text(source);
  WebKitUserScript* script =
      webkit_user_script_new(text.c_str(),
                             frames == Frames::All ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
                                                   : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_.get(), script);
  // The manager keeps its own reference to the script.
  webkit_user_script_unref(script);
}

bool WebViewFixture::load(const std::string& uri) {
  // The count is taken before the load starts, so an earlier finished load cannot be mistaken for
  // this one.
  const int before = finished_loads_;
  load_failed_ = false;
  webkit_web_view_load_uri(web_view_, uri.c_str());
  return run_until([&] { return finished_loads_ > before; }) && !load_failed_;
}

nlohmann::json WebViewFixture::eval(const std::string& body) {
  // The body becomes an async function, so it can use await and must return its result. The result
  // travels as JSON text: "return [1];" arrives as "[1]". A missing result is turned into null,
  // because JSON.stringify(undefined) gives no string and would be reported as an error.
  const std::string function_body = "const __result = await (async () => {\n" + body +
                                    "\n})();\nreturn JSON.stringify(__result ?? null);";
  Evaluation evaluation;
  webkit_web_view_call_async_javascript_function(web_view_, function_body.c_str(), -1, nullptr,
                                                 nullptr, nullptr, nullptr, &on_evaluated,
                                                 &evaluation);
  if (!run_until([&] { return evaluation.done; })) {
    ADD_FAILURE() << "script did not finish: " << body;
    // The callback still refers to evaluation: wait for it before leaving.
    run_until([&] { return evaluation.done; }, std::chrono::minutes(5));
    return nullptr;
  }
  if (!evaluation.error.empty()) {
    ADD_FAILURE() << "script failed: " << evaluation.error << "\n" << body;
    return nullptr;
  }
  return nlohmann::json::parse(evaluation.json);
}

bool WebViewFixture::run_until(const std::function<bool()>& done,
                               std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // zero timeout. The iteration does not block, so the deadline is noticed even when no events
  // arrive, and the short sleep avoids spinning.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    if (!g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

void WebViewFixture::pump(std::chrono::milliseconds duration) {
  // The condition never holds, so the loop always runs for the full duration.
  run_until([] { return false; }, duration);
}

bool WebViewFixture::snapshot(const std::string& png_path) {
  Snapshot snapshot{.path = png_path};
  webkit_web_view_get_snapshot(web_view_, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, &on_snapshot, &snapshot);
  // The callback refers to snapshot: wait for it whatever happens.
  run_until([&] { return snapshot.done; }, std::chrono::minutes(5));
  return snapshot.written;
}

std::string WebViewFixture::current_uri() const {
  // The view has no address before its first load, which is reported as an empty string.
  const char* uri = webkit_web_view_get_uri(web_view_);
  return uri != nullptr ? uri : "";
}

}  // namespace corvane::pages_test
