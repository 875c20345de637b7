#pragma once

// A bare WebKitGTK web view in an offscreen window, for running the page
// scripts in a real engine: user scripts at document start, page loads, and
// script evaluation with JSON results.

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "tests/engine/pages/glib_handle.h"

namespace corvane::pages_test {

enum class Frames { Top, All };

class WebViewFixture : public testing::Test {
 public:
  // The context of every test web view: ephemeral, with the corvane-start
  // scheme registered secure and answered by start_page_handler.
  static WebKitWebContext* context();
  using SchemeHandler = std::function<void(WebKitURISchemeRequest*)>;
  static void set_start_page_handler(SchemeHandler handler);

 protected:
  WebViewFixture();
  ~WebViewFixture() override;

  // Added in order; the scripts run at document start of every later load.
  void add_script(std::string_view source, Frames frames);
  // Loads and waits until the load finished; false on failure or time-out.
  bool load(const std::string& uri);
  // Runs body as the body of an async function in the page; returns the
  // awaited result as JSON (null for undefined). A thrown exception fails the test.
  nlohmann::json eval(const std::string& body);
  // Sends a key press and release to the web view, as the keyboard would.
  void press_key(unsigned keyval, unsigned modifiers = 0);
  // press_key for each character of an ASCII text.
  void type_text(std::string_view text);
  // Runs the main loop until the expression is true in the page (polled).
  bool wait_for(const std::string& expression,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Runs the main loop until done() or the time-out; returns done().
  bool run_until(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Runs the main loop for a while.
  void pump(std::chrono::milliseconds duration);
  std::string current_uri() const;
  // Writes what the view shows as a PNG file; false on failure.
  bool snapshot(const std::string& png_path);

  WebKitWebView* web_view() const { return web_view_; }
  GtkWidget* window() const { return window_; }

 private:
  GObjectHandle<WebKitUserContentManager> content_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  int finished_loads_ = 0;
  bool load_failed_ = false;
};

}  // namespace corvane::pages_test
