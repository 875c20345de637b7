/*
 * Drives one app through a list of steps and compares what each page was allowed with a table of
 * expectations. The scenario starts two servers, lists the steps, builds the windows and calls
 * run_step, which navigates, waits for the load, probes the page and then calls itself for the
 * next step. After the last step verify checks the stored results against the handlers' own
 * counts. The shared state sits in one Matrix, and the steps run strictly one after another
 * because the grant added halfway stays for the rest.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "context/hosted_notifications.h"
#include "framework/app.h"
#include "framework/plugin.h"
#include "framework/window.h"
#include "tests/engine/support/app_scenario.h"
#include "tests/engine/support/test_server.h"

// Which page commands pages really get in a real web view: the hosted origin,
// the start page, another origin on its own and as a frame inside a hosted
// page, in the main window, a numbered window and a popup, before and after
// the run-time grant "desktop-diagnostics" is added.

namespace corvane::context {
namespace {

using sash::test::Scenario;

// Has to hold the same names as the list in kProbeFunction: a command that is only here is
// reported as "missing", and one that is only there is never compared.
const std::vector<std::string> kCommands = {
    "plugin:notification|notify", "plugin:notification|is_permission_granted",
    "plugin:notification|request_permission", "record_diagnostic"};

// The last label matches neither window entry of the run-time grant; the first two match one each.
const std::vector<std::string> kWindows = {"main", "window-3", "external-popup-main-1"};

// Calls every command and answers {command: "allowed" | "refused" | "failed: ..."}.
constexpr const char* kProbeFunction = R"js(
const probe = async () => {
  const commands = ["plugin:notification|notify", "plugin:notification|is_permission_granted",
                    "plugin:notification|request_permission", "record_diagnostic"];
  const results = {};
  for (const command of commands) {
    try {
      await window.__sash.invoke(command, {});
      results[command] = "allowed";
    } catch (error) {
      const text = typeof error === "string" ? error
          : (error && error.message) || JSON.stringify(error);
      results[command] = text.includes("not allowed") ? "refused" : "failed: " + text;
    }
  }
  return results;
};
)js";

// Served both by the other origin and by the start page's scheme, so the two differ only in where
// they come from.
std::string probe_page() {
  return std::string("<!doctype html><title>probe</title><script>") + kProbeFunction + "</script>";
}

// A cross-origin frame that probes when its parent asks.
std::string frame_page() {
  // The ready message goes out only after the listener is in place, so a parent that waits for it
  // cannot ask too early.
  return std::string("<!doctype html><title>frame</title><script>") + kProbeFunction +
         R"js(
addEventListener("message", async (event) => {
  if (event.data === "probe") parent.postMessage({ results: await probe() }, "*");
});
parent.postMessage("ready", "*");
</script>)js";
}

std::string hosted_page(const std::string& frame_url) {
  // The script stands before the iframe, so the listener for "ready" exists before the frame can
  // send it. askFrame likewise listens before it asks, and removes its listener after one answer.
  return std::string("<!doctype html><title>hosted</title><script>") + kProbeFunction + R"js(
window.frameReady = new Promise((resolve) => {
  addEventListener("message", (event) => { if (event.data === "ready") resolve(); });
});
window.askFrame = () => new Promise((resolve) => {
  addEventListener("message", function answer(event) {
    if (event.data && event.data.results) {
      removeEventListener("message", answer);
      resolve(event.data.results);
    }
  });
  document.querySelector("iframe").contentWindow.postMessage("probe", "*");
});
</script><iframe src=")js" +
         frame_url + R"js("></iframe>)js";
}

// Written as the body of an async function, since it uses await and return at its top level. Only
// the hosted page defines askFrame; elsewhere frame is null.
constexpr const char* kProbeCall = R"js(
const own = await probe();
const frame = window.askFrame ? (await window.frameReady, await window.askFrame()) : null;
return { origin: location.origin, own, frame };
)js";

// Stands in for the notification plugin: answers every command it gets.
class NotificationStandIn : public sash::Plugin {
 public:
  std::string name() const override { return "notification"; }
  bool handle(sash::Invoke& invoke) override {
    // Counts only calls that get this far, for verify to compare with the number of allowed ones.
    ++calls;
    invoke.resolver.resolve(true);
    return true;
  }
  int calls = 0;
};

// The grant that the shell's setup adds at run time.
sash::CapabilityRecord desktop_diagnostics(const url::Url& hosted) {
  // No window entry matches external-popup-main-1, so the popup stays without record_diagnostic
  // after the grant. The developer-tools permission is not probed.
  return sash::CapabilityRecord::start("desktop-diagnostics")
      .add_remote_url(hosted_origin_pattern(hosted))
      .add_remote_url("corvane-start://localhost/*")
      .add_window("main")
      .add_window("window-*")
      .add_permission("core:webview:allow-internal-toggle-devtools")
      .add_permission("allow-record-diagnostic");
}

enum class Page { Hosted, StartPage, Other };

// One visit: a phase, "before" or "after", a window label and the page to load there. A change of
// phase between neighbouring steps marks the point where the grant is added.
struct Step {
  std::string phase;
  std::string window;
  Page page;
};

// Results are keyed by cell, so each step needs its own combination of phase, window and page or
// it would overwrite another.
struct Matrix {
  std::unique_ptr<sash::test::TestServer> hosted;
  std::unique_ptr<sash::test::TestServer> other;
  std::shared_ptr<NotificationStandIn> notification = std::make_shared<NotificationStandIn>();
  int diagnostics_calls = 0;
  std::map<std::string, std::string> loaded;  // window label -> href of its finished page
  std::vector<Step> steps;
  std::map<std::string, nlohmann::json> results;  // "phase window page" -> probe result

  std::string target(const Step& step) const {
    // The phase gives the same page another address in each phase, so a load left over from the
    // first cannot satisfy the wait in the second.
    const std::string query = "?phase=" + step.phase;
    switch (step.page) {
      case Page::Hosted:
        return hosted->url("/hosted.html" + query);
      case Page::StartPage:
        return "corvane-start://localhost/" + query;
      case Page::Other:
        return other->url("/probe.html" + query);
    }
    return {};
  }
};

const char* page_name(Page page) {
  switch (page) {
    case Page::Hosted:
      return "hosted";
    case Page::StartPage:
      return "start";
    case Page::Other:
      return "other";
  }
  return "?";
}

std::string cell(const Step& step) {
  return step.phase + " " + step.window + " " + page_name(step.page);
}

// Brings the text into the form that on_page_load records, so the two can be compared as strings.
// The text must be a valid URL.
std::string href(const std::string& text) {
  return std::string(url::parse(text)->href());
}

// local means the hosted origin or the start page as the top document. Notification commands are
// open to those in each window and phase. record_diagnostic needs the grant too: "after" with
// window-3 gives "allowed", while "after" with the popup or "before" with main gives "refused".
std::string expected_outcome(const std::string& command, bool local, const std::string& phase,
                             const std::string& window) {
  if (!local) {
    return "refused";
  }
  if (command != "record_diagnostic") {
    return "allowed";
  }
  const bool main_or_numbered = window == "main" || window.starts_with("window-");
  return phase == "after" && main_or_numbered ? "allowed" : "refused";
}

void check_outcomes(Scenario& scenario, const std::string& where, const nlohmann::json& outcomes,
                    bool local, const Step& step, int& allowed) {
  for (const std::string& command : kCommands) {
    const std::string expected = expected_outcome(command, local, step.phase, step.window);
    const std::string actual = outcomes.value(command, std::string("missing"));
    // Counts what really happened, not what was expected.
    allowed += actual == "allowed" ? 1 : 0;
    scenario.check(actual == expected,
                   where + ": " + command + " is " + actual + ", expected " + expected);
  }
}

// With every outcome as expected, 2 phases, 3 windows and 2 local pages make 12 visits with 3
// notification commands each, so 36 calls. record_diagnostic is allowed in 4 visits: one phase, 2
// windows, 2 pages.
void verify(Scenario& scenario, Matrix& matrix) {
  int allowed_notifications = 0;
  int allowed_diagnostics = 0;
  for (const Step& step : matrix.steps) {
    const nlohmann::json& result = matrix.results.at(cell(step));
    const std::string where = cell(step);
    int allowed = 0;
    check_outcomes(scenario, where, result.at("own"), step.page != Page::Other, step, allowed);
    if (step.page == Page::Hosted) {
      scenario.check(result.at("frame").is_object(), where + ": the frame gave no answer");
      // The frame is another origin, whatever its parent is.
      check_outcomes(scenario, where + " frame", result.at("frame"), false, step, allowed);
    }
    // Splits the count by command: on the hosted page in main after the grant, 4 calls are
    // allowed, of which 1 is record_diagnostic and 3 are notification commands.
    const bool grants_diagnostics = expected_outcome("record_diagnostic", step.page != Page::Other,
                                                     step.phase, step.window) == "allowed";
    allowed_diagnostics += grants_diagnostics ? 1 : 0;
    allowed_notifications += allowed - (grants_diagnostics ? 1 : 0);
  }
  // A refused call never reaches its handler.
  scenario.check(matrix.notification->calls == allowed_notifications,
                 "notification handler ran " + std::to_string(matrix.notification->calls) +
                     " times for " + std::to_string(allowed_notifications) + " allowed calls");
  scenario.check(matrix.diagnostics_calls == allowed_diagnostics,
                 "record_diagnostic handler ran " + std::to_string(matrix.diagnostics_calls) +
                     " times for " + std::to_string(allowed_diagnostics) + " allowed calls");
  scenario.pass();
}

// Starts one step and leaves the rest to callbacks, the last of which starts the next step. An
// index equal to the number of steps means the list is done.
void run_step(Scenario& scenario, Matrix& matrix, std::size_t index) {
  if (index == matrix.steps.size()) {
    verify(scenario, matrix);
    return;
  }
  const Step& step = matrix.steps[index];
  // True once, at index 9, the first of the nine "after" steps. The grant is added before the
  // navigation, so the page loads with it in place.
  if (index > 0 && step.phase != matrix.steps[index - 1].phase) {
    auto added = scenario.app().authority().add_capability(
        desktop_diagnostics(scenario.app().context().configuration.frontend_url));
    scenario.check(added.has_value(), "desktop-diagnostics was refused");
  }
  const std::string target = href(matrix.target(step));
  std::optional<sash::Window> window = scenario.app().window(step.window);
  if (!window) {
    scenario.fail("window " + step.window + " is gone");
    return;
  }
  if (auto navigated = window->navigate(*url::parse(target)); !navigated) {
    scenario.fail(step.window + " did not navigate: " + navigated.error().message);
    return;
  }
  // Waits for the finished load of exactly this address; probing earlier could reach the page
  // shown before. Label and target are captured by value because they must outlast this call.
  scenario.when([&matrix, label = step.window, target] { return matrix.loaded[label] == target; },
                [&scenario, &matrix, index, window = *window] {
                  sash::test::evaluate(
                      window, std::string(kProbeFunction) + kProbeCall,
                      [&scenario, &matrix, index](const sash::Result<nlohmann::json>& result) {
                        const Step& step = matrix.steps[index];
                        if (!result) {
                          scenario.fail(cell(step) + ": probe failed: " + result.error().message);
                          return;
                        }
                        // Stored before the next step starts, since after the last one verify
                        // reads every cell.
                        matrix.results[cell(step)] = *result;
                        run_step(scenario, matrix, index + 1);
                      });
                });
}

SASH_SCENARIO(AccessMatrix, PagesGetExactlyTheirGrantsBeforeAndAfterDesktopDiagnostics) {
  // Static, so that lambdas without a capture can use it and it outlives the callbacks that refer
  // to it.
  static Matrix matrix;
  matrix.hosted = std::make_unique<sash::test::TestServer>();
  matrix.other = std::make_unique<sash::test::TestServer>();
  matrix.other->page("/probe.html", probe_page());
  matrix.other->page("/frame.html", frame_page());
  // The other server has to exist first, since its address is written into the hosted page.
  matrix.hosted->page("/hosted.html", hosted_page(matrix.other->url("/frame.html")));
  // Phase is the outermost loop, so all 9 "before" steps come first; nothing takes the grant back
  // once it is added.
  for (const char* phase : {"before", "after"}) {
    for (const std::string& window : kWindows) {
      for (Page page : {Page::Hosted, Page::StartPage, Page::Other}) {
        matrix.steps.push_back(Step{phase, window, page});
      }
    }
  }

  sash::AppBuilder builder;
  builder.plugin(matrix.notification)
      .invoke_handler([](sash::Invoke& invoke) {
        if (invoke.key != "record_diagnostic") {
          return false;
        }
        ++matrix.diagnostics_calls;
        invoke.resolver.resolve(nullptr);
        return true;
      })
      .register_async_uri_scheme("corvane-start", [](const sash::App&, sash::UriSchemeRequest,
                                                     sash::UriSchemeResponder responder) {
        responder.respond(
            sash::UriSchemeResponse{200, {{"Content-Type", "text/html"}}, probe_page()});
      });
  const url::Url hosted = *url::parse(matrix.hosted->url("/"));
  sash::test::run_scenario(
      std::move(builder), build_app_context({}, hosted),
      [](Scenario& scenario) {
        // All windows are built on a blank page before the first step, because run_step only looks
        // them up and fails if one is gone.
        for (const std::string& label : kWindows) {
          auto window = sash::WindowBuilder(scenario.app(), label,
                                            sash::WebviewUrl::external(*url::parse("about:blank")))
                            .on_page_load([label](const sash::Window&, const url::Url& url,
                                                  sash::PageLoadEvent event) {
                              // Only a finished load counts, so the probe does not start while the
                              // page is still loading.
                              if (event == sash::PageLoadEvent::Finished) {
                                matrix.loaded[label] = std::string(url.href());
                              }
                            })
                            .build();
          if (!window) {
            scenario.fail("window " + label + " not built: " + window.error().message);
            return;
          }
        }
        run_step(scenario, matrix, 0);
      },
      sash::test::ScenarioOptions{std::chrono::milliseconds(60000)});
}

}  // namespace
}  // namespace corvane::context
