#pragma once

// Runs a real sash App for one test scenario in its own process (App::run
// never returns). The scenario's steps happen in callbacks; at the end the
// process prints one JSON line with what the scenario observed and exits with
// status 0, or 3 when it timed out.
//
// Pages come from the scheme "sash-test" (the application's own pages): the
// page at a path is registered with `page`, and a page reports to the
// scenario by requesting sash-test://localhost/report?<JSON, percent-encoded>
// (scheme handlers never see a request body).

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/plugin.h"

namespace sash::testing {

class AppHarness {
 public:
  AppHarness();

  AppHarness& plugin(std::shared_ptr<Plugin> plugin);
  AppHarness& page(std::string path, std::string html);
  // Lets local pages in every window use these permissions
  // ("notification:allow-notify" and the like).
  AppHarness& grant(std::vector<std::string> permissions);

  // Builds and runs the app. `ready` runs once on the main thread after the
  // plugins' and the app's setup; `done` is polled until it holds or the
  // timeout passes; then the app exits and `observed` (called on the exit
  // event, after the plugins got it) gives the JSON to print.
  [[noreturn]] void run(std::function<void(App&)> ready, std::function<bool()> done,
                        std::function<nlohmann::json()> observed,
                        std::chrono::milliseconds timeout);

  // The JSON values pages have reported so far. Main thread.
  const std::vector<nlohmann::json>& reports() const { return reports_; }

  static std::string url(const std::string& path) { return "sash-test://localhost" + path; }

 private:
  AppBuilder builder_;
  std::map<std::string, std::string> pages_;
  std::vector<std::string> permissions_;
  std::vector<nlohmann::json> reports_;
};

// A page script function `report(value)` that sends `value` to the scenario.
inline constexpr const char* kReportScript =
    "<script>function report(value) { return fetch('/report?' + "
    "encodeURIComponent(JSON.stringify(value))); }</script>";

}  // namespace sash::testing
