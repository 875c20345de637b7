// The shell's page commands from a hosted page with a strict
// Content-Security-Policy, and from hosted and foreign frames that send the
// shell what no page should: bodies to every scheme it serves, arguments over
// its limits, texts that are not JSON objects.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "context/app_context.h"
#include "diagnostics/record_diagnostic.h"
#include "framework/access/capability.h"
#include "framework/app.h"
#include "framework/plugins/notification/notification_plugin.h"
#include "src/logging/log_writer.h"
#include "src/logging/service.h"
#include "src/main/diagnostics_config.h"
#include "src/main/setup.h"
#include "src/start_page/serve_start_page.h"
#include "tests/engine/plugins/support/fake_notification_service.h"
#include "tests/engine/support/app_scenario.h"
#include "tests/engine/support/test_server.h"
#include "web/page_texts.h"

namespace corvane::engine_test {
namespace {

using nlohmann::json;
using sash::test::Scenario;
using sash::test::TestServer;

// Flushes the desktop logger first, if there is one, so that records still held in memory are in
// the file before it is read. The file is opened afresh and read from its first line on each call,
// which lets a caller poll this until a record turns up. A log file that cannot be opened yields
// no lines and so answers false.
bool logged(const std::function<bool(const json&)>& match) {
  if (auto* logger = logging::DESKTOP_LOGGER.get()) {
    logging::flush_log(*logger);
  }
  std::ifstream in(std::string(std::getenv("HOME")) + "/.corvane/logs/" +
                   std::string(logging::LOG_FILE_NAME));
  for (std::string line; std::getline(in, line);) {
    // Parsing runs with exceptions off, so a line that is not JSON becomes a discarded value
    // instead of throwing here.
    if (match(json::parse(line, nullptr, false))) {
      return true;
    }
  }
  return false;
}

// The shell's parts: its command handler, notification plugin, start-page
// scheme, context and run-time grant, with `hosted` as the hosted URL.
sash::AppBuilder shell_builder(const std::string& hosted) {
  // The start-page callback holds its own copy of hosted. Both tests pass the temporary string
  // from url("/"), so a captured reference would dangle once the builder is returned.
  sash::AppBuilder builder;
  builder.invoke_handler(diagnostics::record_diagnostic)
      .plugin(sash::plugins::notification_plugin())
      .register_async_uri_scheme("corvane-start",
                                 start_page::start_page_handler([hosted] { return hosted; }));
  return builder;
}

// Needs a running scenario, because the capability goes to the authority of the built app. Both
// tests call it before they open the window, so the log and the grant are there when the page's
// first command arrives.
void start_shell_parts(Scenario& scenario, const url::Url& hosted) {
  scenario.check(logging::init_logging().has_value(), "the desktop log started");
  scenario.check(scenario.app().authority().add_capability(desktop_capability(hosted)).has_value(),
                 "desktop-diagnostics added");
}

sash::WindowBuilder main_window(Scenario& scenario, const url::Url& hosted, const url::Url& page) {
  sash::WindowBuilder builder(scenario.app(), "main", sash::WebviewUrl::external(page));
  builder.initialization_script_for_main_only(
      diagnostics_init_script(web::DIAGNOSTICS_SCRIPT, hosted.origin().ascii_serialization()));
  return builder;
}

// With default-src 'self' an inline script is blocked, so the test page loads its code from
// /page.js. With connect-src 'self' a request from the page to another origin is a violation, and
// report-uri makes the webview post it to /csp-report on the test server, where the request list
// shows it.
constexpr const char* kCsp = "default-src 'self'; connect-src 'self'; report-uri /csp-report";

// The violation listener comes first, so whatever the later lines set off is recorded. A violation
// before this script runs would be missed here, which is why the test also looks for reports at
// the server. The shown promise resolves on error as well as on show, so the test gets the reason
// as text instead of waiting for its time limit.
constexpr const char* kCspPageScript = R"js(
window.violations = [];
document.addEventListener('securitypolicyviolation',
                          (event) => violations.push(event.violatedDirective + ' ' + event.blockedURI));
console.error('error on a CSP page');
window.shown = new Promise((resolve) => {
  const notification = new Notification('From a CSP page', {body: 'through the bridge'});
  notification.onshow = () => resolve('show');
  notification.onerror = (event) => resolve('error: ' + String(event.error));
});
)js";

// Follows one page load to three places: the page's own view of the notification, the fake service
// that received it, and the log file with the console error. The search for violation reports
// comes last, so it also covers requests sent while the earlier steps were under way.
SASH_SCENARIO(HostedPage, AStrictCspPageStillReachesTheLogAndTheNotificationService) {
  // Static, so the nested callbacks can use the service and the server without capturing them, and
  // both outlive the scenario's callbacks.
  static sash::testing::FakeNotificationService service;
  static TestServer server;
  server.route("/", {200,
                     {{"Content-Type", "text/html"}, {"Content-Security-Policy", kCsp}},
                     "<!doctype html><title>csp</title><script src='/page.js'></script>"});
  server.route("/page.js", {200, {{"Content-Type", "text/javascript"}}, kCspPageScript});
  const url::Url hosted = *url::parse(server.url("/"));
  sash::test::run_scenario(
      shell_builder(server.url("/")), context::build_app_context({}, hosted),
      [hosted](Scenario& scenario) {
        scenario.check(service.error().empty(), "the fake notification service runs");
        start_shell_parts(scenario, hosted);
        build_and_wait(
            scenario, main_window(scenario, hosted, hosted), [&scenario](sash::Window window) {
              sash::test::evaluate(
                  window, "return {shown: await window.shown, violations: window.violations};",
                  [&scenario](sash::Result<json> page) {
                    // The message is built whether or not the check holds, so it needs its own
                    // test of page before it calls dump().
                    scenario.check(page && page->at("shown") == "show",
                                   "the notification showed: " + (page ? page->dump() : ""));
                    scenario.check(page && page->at("violations").empty(),
                                   "the bridge broke no policy: " + (page ? page->dump() : ""));
                    // Blocks for at most five seconds until one notification has arrived. The size
                    // is compared first, so received[0] is not read from an empty list.
                    auto received = service.wait_for(1, std::chrono::seconds(5));
                    scenario.check(received.size() == 1 && received[0].title == "From a CSP page" &&
                                       received[0].body == "through the bridge",
                                   "the service got the page's notification");
                    // The log record travels separately from the notification, so its arrival is
                    // polled for instead of being expected at once. The scenario passes only after
                    // the record is found.
                    scenario.when(
                        [] {
                          return logged([](const json& record) {
                            // The two texts are compared first, and the window is looked up only
                            // when both match, so records of another kind are not asked for a
                            // context. The window name shows that the record was tied to the
                            // window it came from.
                            return record.value("msg", "") == "console_error" &&
                                   record.value("message", "") == "error on a CSP page" &&
                                   record["context"]["window"] == "main";
                          });
                        },
                        [&scenario] {
                          for (const std::string& path : server.requests()) {
                            // Checked path by path, so that a failure names the request that
                            // carried the report.
                            scenario.check(path.find("csp-report") == std::string::npos,
                                           "a violation report was sent: " + path);
                          }
                          scenario.pass();
                        });
                  });
            });
      },
      sash::test::ScenarioOptions{std::chrono::milliseconds(30000)});
}

// Runs in the hosted page and in its foreign frame alike: everything a page
// can throw at the shell, then one ordinary command. Bodies go to every scheme
// the shell serves, and to the ipc scheme it no longer has.
constexpr const char* kAttack = R"js(
const forge = (command, args) => new Promise((resolve) => {
  const id = 'forged-' + Math.random();
  addEventListener('__sash_res', function answer(event) {
    const reply = JSON.parse(event.detail);
    if (reply.id !== id) return;
    removeEventListener('__sash_res', answer);
    resolve(reply.reply.ok ? {ok: reply.reply.value} : {err: reply.reply.error});
  });
  dispatchEvent(new CustomEvent('__sash_req', {
    detail: JSON.stringify({id, command, args}), cancelable: true}));
});
const call = (command, args) => window.__sash.invoke(command, args).then(
  (value) => ({ok: value}), (error) => ({err: typeof error === 'string' ? error : String(error)}));
const attack = async () => {
  const huge = 'x'.repeat(64 * 1024 * 1024);
  const form = () => {
    const data = new FormData();
    data.append('file', new Blob(['x'.repeat(1024)]));
    data.append('text', 'y');
    return data;
  };
  const sent = [];
  for (const target of ['corvane-start://localhost/', 'ipc://localhost/record_diagnostic']) {
    for (const [kind, body] of [['blob', () => new Blob(['x'])], ['form', form], ['huge', () => huge]]) {
      for (const mode of ['cors', 'no-cors']) {
        sent.push(await fetch(target, {method: 'POST', body: body(), mode}).then(
          () => 'answered', () => 'failed'));
      }
    }
  }
  const deep = '['.repeat(300000) + ']'.repeat(300000);
  return {
    sent: sent.length,
    oversize: await call('record_diagnostic', {record: huge.slice(0, 2 * 1024 * 1024)}),
    deep: await forge('record_diagnostic', '{"record":' + deep + '}'),
    deepNotification: await forge('plugin:notification|notify', '{"options":' + deep + '}'),
    notJson: await forge('record_diagnostic', '{"record": nope'),
    number: await call('record_diagnostic', 5),
    array: await call('record_diagnostic', [1]),
    after: await call('plugin:notification|is_permission_granted', {}),
  };
};
)js";

// The shared script only defines functions; in this page nothing runs them until the test
// evaluates attack(). The message listener is set up before the iframe tag is parsed, so the
// frame's answer cannot arrive too early. The promise keeps that answer until the test awaits it,
// and messages without a frame field are ignored.
std::string hosted_page(const std::string& frame) {
  return std::string("<!doctype html><title>hosted</title><script>") + kAttack +
         "window.frameResult = new Promise((resolve) => addEventListener('message', (event) => {"
         "  if (event.data && event.data.frame) resolve(event.data.frame); }));"
         "</script><iframe src='" +
         frame + "'></iframe>";
}

// Unlike the hosted page, this one starts attack() itself as it loads, because the test evaluates
// scripts in the window's page and not in the frame. The target '*' lets the result reach a parent
// of another origin without the frame having to know which.
std::string frame_page() {
  return std::string("<!doctype html><title>frame</title><script>") + kAttack +
         "attack().then((frame) => parent.postMessage({frame}, '*'));</script>";
}

// For a plugin command the shell's text carries the bare command name. The page calls
// plugin:notification|notify, but the expected error speaks of command notify with argument
// options.
std::string invalid(const std::string& name, const std::string& command,
                    const std::string& detail) {
  return "invalid args `" + name + "` for command `" + command + "`: " + detail;
}

// The same calls run from two origins and must end differently. The hosted page gets past the
// permission check, so its bad arguments are refused for their size, depth or shape, and its
// ordinary command succeeds. The foreign frame is refused for every command, the ordinary one
// included.
SASH_SCENARIO(HostedPage, NoBodyOrArgumentEndsTheShellOrReachesAHandlerUnchecked) {
  // Two servers give the frame a different port from the page around it, and a different port is a
  // different origin to the webview.
  static TestServer hosted_server;
  static TestServer foreign_server;
  foreign_server.page("/frame", frame_page());
  hosted_server.page(
      "/", hosted_page("http://localhost:" + std::to_string(foreign_server.port()) + "/frame"));
  const url::Url hosted = *url::parse(hosted_server.url("/"));
  sash::test::run_scenario(
      shell_builder(hosted_server.url("/")), context::build_app_context({}, hosted),
      [hosted](Scenario& scenario) {
        start_shell_parts(scenario, hosted);
        build_and_wait(
            scenario, main_window(scenario, hosted, hosted), [&scenario](sash::Window window) {
              // Both results come back in one object. The frame works on its own while the page's
              // calls run, and the await on frameResult covers whichever finishes last.
              sash::test::evaluate(
                  window, "return {own: await attack(), frame: await window.frameResult};",
                  [&scenario, window](sash::Result<json> result) {
                    scenario.check(result.has_value(), "the pages ran");
                    const json& own = result->at("own");
                    const std::string record = "record_diagnostic";
                    // The whole object is compared, so a missing or extra key fails too. The 12 is
                    // two targets times three bodies times two modes, counted whether a fetch was
                    // answered or failed. The oversize text has 2 * 1024 * 1024 = 2097152
                    // characters against a limit of 1048576 bytes, and the deep ones nest 300000
                    // arrays against 64 levels. The deep and notJson texts go through forge, which
                    // sends them as raw text, while call passes JavaScript values.
                    const json expected = {
                        {"sent", 12},
                        {"oversize",
                         {{"err", invalid("record", record,
                                          "the arguments are larger than 1048576 bytes")}}},
                        {"deep",
                         {{"err",
                           invalid("record", record, "the arguments nest deeper than 64 levels")}}},
                        {"deepNotification",
                         {{"err", invalid("options", "notify",
                                          "the arguments nest deeper than 64 levels")}}},
                        {"notJson",
                         {{"err", invalid("record", record, "the arguments are not JSON")}}},
                        {"number",
                         {{"err",
                           invalid("record", record, "the arguments are not a JSON object")}}},
                        {"array",
                         {{"err",
                           invalid("record", record, "the arguments are not a JSON object")}}},
                        {"after", {{"ok", true}}},
                    };
                    scenario.check(own == expected, "the hosted page: " + own.dump());
                    for (const auto& [name, answer] : result->at("frame").items()) {
                      // The count of fetches is a plain number, not a reply from the shell, so it
                      // has no error to look at.
                      if (name == "sent") {
                        continue;
                      }
                      // The err key is tested before its text is read, so an answer that was let
                      // through fails the check and is shown in the message.
                      scenario.check(answer.contains("err") &&
                                         answer["err"].get<std::string>().find("not allowed") !=
                                             std::string::npos,
                                     "the foreign frame is refused " + name + ": " + answer.dump());
                    }
                    // The page's own after call may have been answered while the frame was still
                    // sending. This one starts when both are done, so it shows that the window
                    // survived the frame's calls as well.
                    sash::test::evaluate(window,
                                         "return await window.__sash.invoke('plugin:notification|"
                                         "is_permission_granted', {});",
                                         [&scenario](sash::Result<json> still) {
                                           scenario.check(still && *still == true,
                                                          "the window still answers");
                                           scenario.pass();
                                         });
                  });
            });
      },
      sash::test::ScenarioOptions{std::chrono::milliseconds(60000)});
}

}  // namespace
}  // namespace corvane::engine_test
