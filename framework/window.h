#pragma once

// Windows, each with one web view. A Window is a cheap handle; the framework
// keeps the window itself until it is destroyed. Every Window operation may be
// called from any thread: off the main thread it is carried out on the main
// loop and, when it returns a value, waits for it. After the window is gone,
// or once the event loop has ended, operations return an Error.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/error.h"
#include "framework/events.h"
#include "platform/url/url.h"

namespace sash {

class App;
class Window;

namespace detail {
struct WindowState;
struct WebviewHandle;
struct WindowConfig;
}  // namespace detail

// What a window loads first. Both kinds are loaded unchanged; the kind only
// records whether the app serves the address itself (one of its URL schemes).
struct WebviewUrl {
  enum class Kind { External, CustomProtocol };
  Kind kind;
  url::Url url;

  static WebviewUrl external(url::Url url) { return {Kind::External, std::move(url)}; }
  static WebviewUrl custom_protocol(url::Url url) { return {Kind::CustomProtocol, std::move(url)}; }
};

// A reference to a web view, used to build a web view related to it (same web
// process, so that an opener keeps a usable handle on its popup).
class WebviewRef {
 public:
  explicit WebviewRef(std::shared_ptr<detail::WebviewHandle> handle) : handle_(std::move(handle)) {}
  const std::shared_ptr<detail::WebviewHandle>& handle() const noexcept { return handle_; }

 private:
  std::shared_ptr<detail::WebviewHandle> handle_;
};

struct LogicalPosition {
  double x;
  double y;
};

struct LogicalSize {
  double width;
  double height;
};

// What a page asked for when it opened a window. The engine tells the
// requested position and size only once the new view exists; the framework
// applies them to a window it hands over (create) when the page is shown.
struct NewWindowFeatures {
  std::optional<LogicalPosition> position;
  std::optional<LogicalSize> size;
  WebviewRef opener;
};

class NewWindowResponse {
 public:
  enum class Kind { Allow, Create, Deny };

  // The engine opens the page in a window of the framework's defaults.
  static NewWindowResponse allow();
  // The page gets the web view of `window`, which must have been built with
  // the opener as its related web view.
  static NewWindowResponse create(Window window);
  static NewWindowResponse deny();

  Kind kind() const noexcept { return kind_; }
  const std::shared_ptr<detail::WindowState>& window() const noexcept { return window_; }

 private:
  NewWindowResponse(Kind kind, std::shared_ptr<detail::WindowState> window)
      : kind_(kind), window_(std::move(window)) {}
  Kind kind_;
  std::shared_ptr<detail::WindowState> window_;
};

enum class PageLoadEvent { Started, Finished };

// Main-thread callbacks. A navigation handler answers false to cancel.
using NavigationHandler = std::function<bool(const url::Url&)>;
using NewWindowHandler =
    std::function<NewWindowResponse(const url::Url&, const NewWindowFeatures&)>;
using PageLoadHandler = std::function<void(const Window&, const url::Url&, PageLoadEvent)>;
using WindowEventHandler = std::function<void(const WindowEvent&)>;
using PagePredicate = std::function<bool(const url::Url&)>;

enum class ScriptFrames { MainFrame, AllFrames };

// A script run at the start of every document, before the document's own.
struct InitializationScript {
  std::string source;
  ScriptFrames frames = ScriptFrames::AllFrames;
};

class WindowBuilder {
 public:
  WindowBuilder(App app, std::string label, WebviewUrl url);

  WindowBuilder& title(std::string title);
  // Logical pixels.
  WindowBuilder& inner_size(double width, double height);
  WindowBuilder& min_inner_size(double width, double height);
  WindowBuilder& position(double x, double y);
  WindowBuilder& devtools(bool enabled);
  // Leaves drops to the web view and the page.
  WindowBuilder& disable_drag_drop_handler();
  WindowBuilder& on_navigation(NavigationHandler handler);
  WindowBuilder& on_new_window(NewWindowHandler handler);
  WindowBuilder& on_page_load(PageLoadHandler handler);
  WindowBuilder& initialization_script(std::string source);
  WindowBuilder& initialization_script_for_main_only(std::string source);
  WindowBuilder& related_view(WebviewRef view);
  WindowBuilder& visible(bool visible);
  // Whether the window and its web view take the input focus when shown.
  WindowBuilder& focused(bool focused);
  WindowBuilder& skip_taskbar(bool skip);
  // Lets scripts open windows that no user gesture started (after an await,
  // from a timer) while `pages` accepts the window's committed page. Such a
  // request reaches the new-window handler only when its referrer is on the
  // page's origin and accepted too; without a referrer only about:blank does.
  // The engine does not say which frame asked, so a frame of the page's own
  // origin passes as the page. A window opened this way leaves about: only
  // for a request whose referrer `pages` accepts; any other navigation is
  // refused and closes it.
  WindowBuilder& open_windows_without_gesture(PagePredicate pages);

  // Any thread. Fails when the label is taken or the event loop has ended.
  Result<Window> build() const;

 private:
  std::shared_ptr<detail::WindowConfig> config_;
};

class Window {
 public:
  explicit Window(std::shared_ptr<detail::WindowState> state) : state_(std::move(state)) {}

  const std::string& label() const noexcept;
  App app() const;
  WebviewRef webview() const;

  Result<bool> is_focused() const;
  // Delivers the script; its outcome in the page is not reported.
  Result<void> eval(std::string script) const;
  Result<void> navigate(const url::Url& url) const;
  Result<url::Url> url() const;
  Result<bool> is_devtools_open() const;
  Result<void> open_devtools() const;
  Result<void> close_devtools() const;
  Result<void> show() const;
  Result<void> set_focus() const;
  // Closes the window without a close-requested event and without asking the page.
  Result<void> destroy() const;

  // Called on the main thread for every event of this window until it is gone.
  void on_window_event(WindowEventHandler handler) const;

  const std::shared_ptr<detail::WindowState>& state() const noexcept { return state_; }
  friend bool operator==(const Window& a, const Window& b) noexcept { return a.state_ == b.state_; }

 private:
  std::shared_ptr<detail::WindowState> state_;
};

}  // namespace sash
