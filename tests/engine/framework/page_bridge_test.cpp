// What a page can do to the bridge from its own world: replace the DOM
// functions and globals the bridge uses, forge requests and answers on its
// window, post to its parent, sandbox a frame, reopen its document.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "framework/access/capability.h"
#include "framework/app.h"
#include "tests/engine/support/app_scenario.h"
#include "tests/engine/support/test_server.h"

namespace sash::test {
namespace {

std::atomic<int> echoes{0};

bool echo(Invoke& invoke) {
  if (invoke.command != "echo") {
    return false;
  }
  echoes.fetch_add(1);
  invoke.resolver.resolve(
      {{"origin", std::string(invoke.origin.href())}, {"window", invoke.window.label()}});
  return true;
}

void grant_echo(Scenario& scenario) {
  scenario.check(scenario.app()
                     .authority()
                     .add_capability(CapabilityRecord::start("echo").add_window("*").add_permission(
                         "allow-echo"))
                     .has_value(),
                 "echo grant added");
}

// Sends a request of the page's own making and answers what came back for it.
constexpr const char* kForge = R"js(
const forge = (detail) => new Promise((resolve) => {
  const id = realParse(detail).id;
  realAddEventListener.call(window, '__sash_res', function answer(event) {
    const reply = realParse(event.detail);
    if (reply.id === id) resolve(reply.reply);
  });
  realDispatchEvent.call(window, new RealCustomEvent('__sash_req', {detail, cancelable: true}));
  setTimeout(() => resolve('no answer'), 3000);
});
)js";

// Everything the bridge's page side uses, replaced before the page calls it,
// after keeping the originals for the forgeries.
constexpr const char* kHostilePage = R"html(<!doctype html><title>hostile</title><script>
window.realAddEventListener = EventTarget.prototype.addEventListener;
window.realDispatchEvent = EventTarget.prototype.dispatchEvent;
window.RealCustomEvent = CustomEvent;
window.realParse = JSON.parse;
Object.defineProperty(window, 'origin', {value: 'http://127.0.0.1:1', configurable: true});
EventTarget.prototype.dispatchEvent = function () { throw new Error('dispatchEvent replaced'); };
EventTarget.prototype.addEventListener = function () { throw new Error('addEventListener replaced'); };
window.CustomEvent = function () { throw new Error('CustomEvent replaced'); };
Object.defineProperty(CustomEvent.prototype, 'detail', {get() { return '{"id":"x"}'; }});
window.postMessage = function () { throw new Error('postMessage replaced'); };
window.JSON = {parse() { throw new Error('JSON replaced'); }, stringify() { return '{}'; }};
Object.prototype.origin = 'http://127.0.0.1:1';
</script>)html";

SASH_SCENARIO(PageBridge, AForeignPageThatReplacesTheBridgesToolsIsStillKnownByItsOrigin) {
  static TestServer server;
  server.page("/hostile", kHostilePage);
  AppBuilder builder;
  builder.invoke_handler(echo);
  // The frontend is 127.0.0.1; the same server reached as "localhost" is foreign.
  run_scenario(std::move(builder), test_context(server.url("/"), {"echo"}), [](Scenario& scenario) {
    grant_echo(scenario);
    const std::string local_origin = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string foreign = "http://localhost:" + std::to_string(server.port()) + "/hostile";
    build_and_wait(
        scenario, WindowBuilder(scenario.app(), "main", WebviewUrl::external(*url::parse(foreign))),
        [&scenario, local_origin](Window window) {
          const std::string request = nlohmann::json{
              {"id", "f1"},
              {"command", "echo"},
              {"args", "{}"},
              {"origin", local_origin}}.dump();
          evaluate(window,
                   std::string(kForge) +
                       "const own = await window.__sash.invoke('echo', {}).then("
                       "v => ({ok: v}), e => ({err: String(e)}));"
                       "const forged = await forge(" +
                       nlohmann::json(request).dump() +
                       ");"
                       "return {own, forged};",
                   [&scenario](Result<nlohmann::json> result) {
                     scenario.check(result.has_value(),
                                    "the page ran: " + (result ? "" : result.error().message));
                     if (!result)
                       return;
                     const std::string own = result->at("own").dump();
                     scenario.check(result->at("own").contains("err") &&
                                        own.find("not allowed") != std::string::npos &&
                                        own.find("http://localhost:") != std::string::npos,
                                    "the page's own call is refused for its real origin: " + own);
                     const nlohmann::json& forged = result->at("forged");
                     scenario.check(
                         forged.is_object() && forged.value("ok", true) == false &&
                             forged["error"].get<std::string>().find("http://localhost:") !=
                                 std::string::npos,
                         "the forged request is refused for the real origin: " + forged.dump());
                     scenario.check(echoes.load() == 0, "no handler ran");
                     scenario.pass();
                   });
        });
  });
}

// A local top page with a foreign child that posts to it and a sandboxed
// child of the local origin: neither gets a command.
SASH_SCENARIO(PageBridge, ChildFramesGetNothingOnTheirParentsBehalf) {
  static TestServer server;
  const std::string foreign_child = "http://localhost:" + std::to_string(server.port()) + "/poster";
  server.page("/", "<!doctype html><title>top</title><iframe src='" + foreign_child +
                       "'></iframe><iframe sandbox='allow-scripts' src='/sandboxed'></iframe>");
  server.page("/poster", R"html(<!doctype html><script>
    const request = JSON.stringify({id: 'p1', command: 'echo', args: '{}'});
    parent.postMessage(request, '*');
    parent.postMessage({type: '__sash_req', detail: request}, '*');
    try { parent.dispatchEvent(new CustomEvent('__sash_req', {detail: request})); } catch (e) {}
  </script>)html");
  server.page("/sandboxed", R"html(<!doctype html><script>
    window.__sash.invoke('echo', {}).then(
      () => parent.postMessage('sandboxed:allowed', '*'),
      (error) => parent.postMessage('sandboxed:' + String(error), '*'));
  </script>)html");
  AppBuilder builder;
  builder.invoke_handler(echo);
  run_scenario(std::move(builder), test_context(server.url("/"), {"echo"}), [](Scenario& scenario) {
    grant_echo(scenario);
    WindowBuilder builder(scenario.app(), "main",
                          WebviewUrl::external(*url::parse(server.url("/"))));
    builder.initialization_script_for_main_only(
        "window.__sandboxed = new Promise(r => addEventListener('message', e => {"
        "  if (typeof e.data === 'string' && e.data.startsWith('sandboxed:')) r(e.data); }));");
    build_and_wait(scenario, builder, [&scenario](Window window) {
      evaluate(
          window, "return await window.__sandboxed;",
          [&scenario, window](Result<nlohmann::json> boxed) {
            scenario.check(
                boxed && boxed->get<std::string>().find("not allowed: the calling page has "
                                                        "no origin") != std::string::npos,
                "the sandboxed frame is \"null\" and refused: " + (boxed ? boxed->dump() : ""));
            scenario.check(echoes.load() == 0, "nothing ran for the children");
            evaluate(window, "return await window.__sash.invoke('echo', {});",
                     [&scenario](Result<nlohmann::json> top) {
                       scenario.check(top && top->value("window", "") == "main",
                                      "the top page itself is answered");
                       scenario.check(echoes.load() == 1, "only the top page's call ran");
                       scenario.pass();
                     });
          });
    });
  });
}

// The engine gives a popup that a page opens its opener's handler: a popup's
// call must not pass for its opener's. With one popup the call is the popup's;
// with two the shell cannot tell which, and refuses.
SASH_SCENARIO(PageBridge, APopupsCallsAreNeverItsOpenersCalls) {
  static TestServer server;
  server.page("/", "<!doctype html><title>opener</title>");
  server.page("/popup", R"html(<!doctype html><script>
    window.__sash.invoke('echo', {}).then(
      (answer) => opener.postMessage({window: answer.window}, '*'),
      (error) => opener.postMessage({error: String(error)}, '*'));
  </script>)html");
  AppBuilder builder;
  builder.invoke_handler(echo);
  run_scenario(std::move(builder), test_context(server.url("/"), {"echo"}), [](Scenario& scenario) {
    grant_echo(scenario);
    WindowBuilder builder(scenario.app(), "main",
                          WebviewUrl::external(*url::parse(server.url("/"))));
    builder.open_windows_without_gesture([](const url::Url&) { return true; });
    build_and_wait(scenario, builder, [&scenario](Window window) {
      evaluate(window,
               "const answer = () => new Promise((resolve) => addEventListener('message', "
               "  (event) => resolve(event.data), {once: true}));"
               "let next = answer(); window.first = open('/popup'); const one = await next;"
               "next = answer(); window.second = open('/popup'); const two = await next;"
               "const own = await window.__sash.invoke('echo', {});"
               "return {one, two, own: own.window};",
               [&scenario](Result<nlohmann::json> result) {
                 scenario.check(result.has_value(), "the pages ran");
                 const std::string one = result->at("one").value("window", "");
                 scenario.check(one.starts_with("main-opened-"),
                                "one popup: its own window: " + result->dump());
                 scenario.check(
                     result->at("two").value("error", "").find("not the web view of a window") !=
                         std::string::npos,
                     "two popups: refused: " + result->dump());
                 scenario.check(result->at("own") == "main", "the opener is itself");
                 scenario.pass();
               });
    });
  });
}

SASH_SCENARIO(PageBridge, AReopenedDocumentStillReachesTheShell) {
  static TestServer server;
  server.page("/", "<!doctype html><title>first</title>");
  AppBuilder builder;
  builder.invoke_handler(echo);
  run_scenario(std::move(builder), test_context(server.url("/"), {"echo"}), [](Scenario& scenario) {
    grant_echo(scenario);
    const std::string origin = server.url("/");
    build_and_wait(
        scenario,
        WindowBuilder(scenario.app(), "main", WebviewUrl::external(*url::parse(server.url("/")))),
        [&scenario, origin](Window window) {
          evaluate(window,
                   "await window.__sash.invoke('echo', {});"
                   "document.open(); document.write('<title>second</title><p>reopened</p>');"
                   "document.close();"
                   "const again = await window.__sash.invoke('echo', {});"
                   "return {title: document.title, again};",
                   [&scenario, origin](Result<nlohmann::json> result) {
                     const nlohmann::json expected = {
                         {"title", "second"}, {"again", {{"origin", origin}, {"window", "main"}}}};
                     scenario.check(result && *result == expected,
                                    "answered after document.open(): " +
                                        (result ? result->dump() : result.error().message));
                     scenario.pass();
                   });
        });
  });
}

}  // namespace
}  // namespace sash::test
