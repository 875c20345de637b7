/*
 * Drives a custom URI scheme handler from a live page and checks what the page's fetch calls
 * receive, then checks that a build which claims the name blob fails. The page itself is loaded
 * from the scheme, so its fetches share its origin. One handler picks the answer by path and keeps
 * what it saw of the /data request in a shared record. The probe's callback reads that record
 * under the same mutex once the script has returned.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "framework/app.h"
#include "tests/engine/support/app_scenario.h"

namespace sash::test {
namespace {

constexpr const char* kFrontend = "http://127.0.0.1:9/";

// What the handler saw of the latest /data request. Hold mutex for reads and writes alike, since
// the handler and the probe's callback need not share a thread.
struct Seen {
  std::mutex mutex;
  std::string method;
  std::string sent_header;
  std::string webview_label;
};

Seen& seen() {
  static Seen instance;
  return instance;
}

void serve_test_scheme(const App& app, UriSchemeRequest request, UriSchemeResponder responder) {
  const std::string path = std::string(url::parse(request.uri)->path());
  if (path == "/page") {
    responder.respond({200, {{"Content-Type", "text/html"}}, "<!doctype html><p>page</p>"});
  } else if (path == "/data") {
    std::lock_guard lock(seen().mutex);
    seen().method = request.method;
    // The page sends X-Sent while the lookup asks for x-sent, so a match must not depend on letter
    // case. A missing header is stored as an empty string and fails the later comparison.
    seen().sent_header = std::string(request.header("x-sent").value_or(""));
    seen().webview_label = request.webview_label;
    responder.respond({201, {{"Content-Type", "text/plain"}, {"X-Test", "yes"}}, "payload"});
  } else if (path == "/later") {
    // Answered from a worker, twice: the second answer is ignored.
    app.spawn([responder] {
      // The delay lets the handler return first, so the request stays open through the responder
      // copy that this lambda holds.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      responder.respond({200, {{"Content-Type", "text/plain"}}, "late answer"});
      responder.respond({500, {}, "second answer"});
    });
  } else if (path == "/dropped") {
    // Never answered: the page's request must fail rather than hang.
  }
}

constexpr const char* kProbe = R"js(
  const data = await fetch('sash-test://localhost/data', {
    method: 'POST', body: 'hello body', headers: {'X-Sent': 'from page'}});
  const later = await (await fetch('sash-test://localhost/later')).text();
  let dropped;
  try { await fetch('sash-test://localhost/dropped'); dropped = 'answered'; }
  catch (e) { dropped = 'failed'; }
  return {status: data.status, header: data.headers.get('x-test'), body: await data.text(),
          later, dropped, secure: window.isSecureContext};
)js";

SASH_SCENARIO(UriScheme, ResponsesCarryStatusHeadersAndBodyFromAnyThread) {
  AppBuilder builder;
  builder.register_async_uri_scheme("sash-test", serve_test_scheme);
  run_scenario(std::move(builder), test_context(kFrontend), [](Scenario& scenario) {
    auto page = url::parse("sash-test://localhost/page");
    build_and_wait(scenario,
                   WindowBuilder(scenario.app(), "main", WebviewUrl::custom_protocol(*page)),
                   [&scenario](Window window) {
                     evaluate(window, kProbe, [&scenario](Result<nlohmann::json> result) {
                       scenario.check(result.has_value(), "the probe ran");
                       // Status 201 and X-Test show that the handler's own values arrive, and
                       // "late answer" shows that the first of the two answers won.
                       const nlohmann::json expected = {
                           {"status", 201},          {"header", "yes"},     {"body", "payload"},
                           {"later", "late answer"}, {"dropped", "failed"}, {"secure", true}};
                       scenario.check(*result == expected, "probe: " + result->dump());
                       std::lock_guard lock(seen().mutex);
                       scenario.check(seen().method == "POST", "method " + seen().method);
                       scenario.check(seen().sent_header == "from page", "header");
                       scenario.check(seen().webview_label == "main", "label");
                       scenario.pass();
                     });
                   });
  });
}

TEST(UriScheme, EngineSchemesCannotBeTakenOver) {
  // The statement runs in a child process, which exits with 0 when the build fails with an error
  // naming blob and with 1 otherwise.
  EXPECT_EXIT(
      {
        isolate_home();
        AppBuilder builder;
        builder.register_async_uri_scheme("blob", serve_test_scheme);
        Result<App> app = builder.build(test_context(kFrontend));
        std::_Exit(!app && app.error().message.find("blob") != std::string::npos ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace sash::test
