/*
 * Carries out the operations of a window handle on the shared WindowState. Most go through
 * on_window, which moves to the main thread, checks there that the window still exists and then
 * calls GTK or WebKit. Registering an event handler is posted instead and reports nothing back.
 * The label, the app and the native pointers are read directly on the calling thread.
 */
#include "framework/window.h"

#include "framework/app.h"
#include "framework/devtools.h"
#include "framework/main_thread.h"
#include "framework/native.h"
#include "framework/window_state.h"

namespace sash {
namespace {

using detail::WindowState;

// Runs `operation` on the main thread while the window exists.
template <class F>
auto on_window(const std::shared_ptr<WindowState>& state, F operation) {
  using R = std::invoke_result_t<F&, WindowState&>;
  // The operation is captured by reference, as are the locals its lambda refers to; this works
  // because invoke returns only with the result.
  return invoke([state, &operation]() -> R {
    // Checked here and not before the hop, since the window may be destroyed while the call waits
    // for the main loop.
    if (state->destroyed) {
      return fail("the window \"" + state->label + "\" has been destroyed");
    }
    return operation(*state);
  });
}

}  // namespace

NewWindowResponse NewWindowResponse::allow() {
  return NewWindowResponse(Kind::Allow, nullptr);
}

NewWindowResponse NewWindowResponse::create(Window window) {
  return NewWindowResponse(Kind::Create, window.state());
}

NewWindowResponse NewWindowResponse::deny() {
  return NewWindowResponse(Kind::Deny, nullptr);
}

const std::string& Window::label() const noexcept {
  return state_->label;
}

App Window::app() const {
  return state_->app->handle();
}

// The handle refers to the window weakly: whoever uses it must lock it and may find the window
// gone.
WebviewRef Window::webview() const {
  return WebviewRef(std::make_shared<detail::WebviewHandle>(detail::WebviewHandle{state_}));
}

Result<bool> Window::is_focused() const {
  return on_window(state_, [](WindowState& w) -> Result<bool> {
    return gtk_window_is_active(w.window) != FALSE;
  });
}

Result<void> Window::eval(std::string script) const {
  return on_window(state_, [&script](WindowState& w) -> Result<void> {
    // The length is passed, so a null character inside the script does not cut it short. No world
    // name means the page's own script world.
    webkit_web_view_evaluate_javascript(w.webview, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return {};
  });
}

// Returns once the load has been requested, so url() may still name the previous page right
// afterwards.
Result<void> Window::navigate(const url::Url& url) const {
  const std::string target(url.href());
  return on_window(state_, [&target](WindowState& w) -> Result<void> {
    webkit_web_view_load_uri(w.webview, target.c_str());
    return {};
  });
}

Result<url::Url> Window::url() const {
  return on_window(state_, [](WindowState& w) -> Result<url::Url> {
    const char* uri = webkit_web_view_get_uri(w.webview);
    // A view has no URI before its first load.
    if (uri == nullptr) {
      return fail("the window \"" + w.label + "\" has no URL");
    }
    auto parsed = url::parse(uri);
    if (!parsed) {
      return fail("the URL of the window \"" + w.label +
                  "\" does not parse: " + std::string(url::describe(parsed.error())));
    }
    return std::move(*parsed);
  });
}

Result<bool> Window::is_devtools_open() const {
  return on_window(state_, [](WindowState& w) -> Result<bool> { return detail::devtools_open(w); });
}

Result<void> Window::open_devtools() const {
  return on_window(state_, [](WindowState& w) { return detail::set_devtools_open(w, true); });
}

Result<void> Window::close_devtools() const {
  return on_window(state_, [](WindowState& w) { return detail::set_devtools_open(w, false); });
}

Result<void> Window::show() const {
  return on_window(state_, [](WindowState& w) -> Result<void> {
    // Recorded as well as acted on: load_initial_page and the ready-to-show handler read this flag
    // later to decide whether to show the window.
    w.visible = true;
    gtk_widget_show(GTK_WIDGET(w.window));
    return {};
  });
}

Result<void> Window::set_focus() const {
  return on_window(state_, [](WindowState& w) -> Result<void> {
    // Presenting raises and activates the window; the grab then picks the web view as the widget
    // inside it that receives the keys.
    gtk_window_present(w.window);
    gtk_widget_grab_focus(GTK_WIDGET(w.webview));
    return {};
  });
}

Result<void> Window::destroy() const {
  return on_window(state_, [](WindowState& w) -> Result<void> {
    gtk_widget_destroy(GTK_WIDGET(w.window));
    return {};
  });
}

// If the window is gone when the posted task runs, the handler is dropped without an error. Events
// emitted before then do not reach it.
void Window::on_window_event(WindowEventHandler handler) const {
  std::shared_ptr<WindowState> state = state_;
  post([state, handler = std::move(handler)]() mutable {
    if (!state->destroyed) {
      state->event_handlers.push_back(std::move(handler));
    }
  });
}

// Main thread only, as neither the check nor the pointer's use is moved there. The pointer is
// borrowed and must not be kept past the window's destruction.
GtkWindow* native_window(const Window& window) {
  return window.state()->destroyed ? nullptr : window.state()->window;
}

WebKitWebView* native_webview(const Window& window) {
  return window.state()->destroyed ? nullptr : window.state()->webview;
}

}  // namespace sash
