// What a page can do to the bridge from its own world: replace the DOM
// functions and globals the bridge uses, forge requests and answers on its
// window, post to its parent, sandbox a frame, reopen its document.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "framework/access/capability.h"
#include "framework/app.h"
#include "tests/engine/support/app_scenario.h"
#include "tests/engine/support/test_server.h"

namespace sash::test {
namespace {

// Counts the echoes that ran, so a scenario can show that a refused call never got as far as a
// handler. Nothing here sets it back to zero, so a check for 0 or 1 counts from the start of the
// process, not of the scenario.
std::atomic<int> echoes{0};

// Answers with the origin and window label the shell gave the call, not with anything the page
// claimed, so a page learns whom it was taken for. Any other command returns false with the
// resolver untouched, which lets the wrappers below end in it.
bool echo(Invoke& invoke) {
  if (invoke.command != "echo") {
    return false;
  }
  echoes.fetch_add(1);
  invoke.resolver.resolve(
      {{"origin", std::string(invoke.origin.href())}, {"window", invoke.window.label()}});
  return true;
}

// Whether the script gave a result; when it did not, the scenario fails.
bool ran(Scenario& scenario, const Result<nlohmann::json>& result, const std::string& what) {
  // The error is read only when there is no value. A false return tells the caller to stop before
  // it reads the result.
  scenario.check(result.has_value(), what + ": " + (result ? "" : result.error().message));
  return result.has_value();
}

// "main" on `page`, where any page may open windows without a gesture.
WindowBuilder main_opening_popups(Scenario& scenario, const std::string& page) {
  WindowBuilder builder(scenario.app(), "main", WebviewUrl::external(*url::parse(page)));
  builder.open_windows_without_gesture([](const url::Url&) { return true; });
  return builder;
}

// The grant covers any window label, including those made at run time for popups, so a refusal
// under it must come from who the caller is and not from a window left out of the grant.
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

// The page gets two tries: its own invoke through the replaced functions, and a forged request
// event sent with the originals it kept. Both must come back refused under the localhost origin,
// though the page's globals and the request itself name other origins.
SASH_SCENARIO(PageBridge, AForeignPageThatReplacesTheBridgesToolsIsStillKnownByItsOrigin) {
  // Static, so that the scenario lambda can use the server although it captures nothing.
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
          // The forgery claims the local origin in a field of its own. `args` is JSON text inside
          // the JSON, so it is the string "{}" and not an object, and `id` is what forge() matches
          // the reply by.
          const std::string request = nlohmann::json{
              {"id", "f1"},
              {"command", "echo"},
              {"args", "{}"},
              {"origin", local_origin}}.dump();
          // The request is dumped twice: the first dump made the JSON text, the second quotes and
          // escapes it, so it lands in the script as a string literal. Both outcomes of invoke
          // become values, so a refusal does not end the script before the forgery is tried.
          evaluate(window,
                   std::string(kForge) +
                       "const own = await window.__sash.invoke('echo', {}).then("
                       "v => ({ok: v}), e => ({err: String(e)}));"
                       "const forged = await forge(" +
                       nlohmann::json(request).dump() +
                       ");"
                       "return {own, forged};",
                   [&scenario](Result<nlohmann::json> result) {
                     if (!ran(scenario, result, "the page ran")) {
                       return;
                     }
                     const std::string own = result->at("own").dump();
                     // The page has set window.origin to another value, so an origin read from its
                     // globals would not put localhost in this error.
                     scenario.check(result->at("own").contains("err") &&
                                        own.find("not allowed") != std::string::npos &&
                                        own.find("http://localhost:") != std::string::npos,
                                    "the page's own call is refused for its real origin: " + own);
                     const nlohmann::json& forged = result->at("forged");
                     // The default leans towards failure: a reply without `ok` reads as true and
                     // fails the check. is_object() comes first because value() throws on anything
                     // else, and `error` is looked up only once `ok` is known to be false.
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
  // The poster is cross-origin to the top page because of its host name. The sandboxed child comes
  // from the top page's own host, but sandbox without allow-same-origin gives it an opaque origin.
  const std::string foreign_child = "http://localhost:" + std::to_string(server.port()) + "/poster";
  server.page("/", "<!doctype html><title>top</title><iframe src='" + foreign_child +
                       "'></iframe><iframe sandbox='allow-scripts' src='/sandboxed'></iframe>");
  // Three ways to get the parent to ask: the request as text, as an object shaped like the
  // bridge's event, and as an event dispatched on the parent itself. The browser throws on the
  // last one across origins, hence the try block.
  server.page("/poster", R"html(<!doctype html><script>
    const request = JSON.stringify({id: 'p1', command: 'echo', args: '{}'});
    parent.postMessage(request, '*');
    parent.postMessage({type: '__sash_req', detail: request}, '*');
    try { parent.dispatchEvent(new CustomEvent('__sash_req', {detail: request})); } catch (e) {}
  </script>)html");
  // Both outcomes are posted under the same prefix, so a call that is allowed also reaches the top
  // page and fails the check there, instead of leaving it to wait.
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
    // Set up ahead of the evaluated script, because the children may post before that script runs.
    // The poster sends an object and a string that starts with a brace, so the type test and the
    // prefix are both needed to pick out the sandboxed frame's message.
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
            // The same command from the top page is the counterproof: it succeeds, so the grant
            // and the handler were in place when the child was refused.
            evaluate(window, "return await window.__sash.invoke('echo', {});",
                     [&scenario](Result<nlohmann::json> top) {
                       scenario.check(top && top->value("window", "") == "main",
                                      "the top page itself is answered");
                       // Also catches a request of the poster's that was carried out only after
                       // the first count.
                       scenario.check(echoes.load() == 1, "only the top page's call ran");
                       scenario.pass();
                     });
          });
    });
  });
}

// Asks for echo until the shell knows the calling web view (its bridge token
// reaches the page after the load commits), then reports the answer to the
// opener, or over a channel when the page has none.
constexpr const char* kPopupAsks = R"html(<!doctype html><script>
  const report = (typeof opener === 'object' && opener !== null)
      ? ((o) => (data) => o.postMessage(data, '*'))(opener)
      : ((c) => (data) => c.postMessage(data))(new BroadcastChannel('answers'));
  if (new URLSearchParams(location.search).has('cut')) { opener = null; }
  (async () => {
    for (;;) {
      const answer = await window.__sash.invoke('echo', {}).then(
          (value) => ({window: value.window}), (error) => ({error: String(error)}));
      if (!answer.error || !answer.error.includes('not the web view of a window')) {
        report(answer);
        return;
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  })();
</script>)html";

// The engine gives a popup that a page opens its opener's handler: a popup's
// call must not pass for its opener's, whatever the popup does to its opener
// link, and the opener's own calls still work meanwhile.
SASH_SCENARIO(PageBridge, APopupsCallsAreNeverItsOpenersCalls) {
  static TestServer server;
  server.page("/", "<!doctype html><title>opener</title>");
  // Serves all four popups. With `cut` in the query the page sets its opener to null, but `report`
  // has taken hold of the old one by then and can still answer.
  server.page("/popup", kPopupAsks);
  server.page("/child", R"html(<!doctype html><script>
    window.__sash.invoke('echo', {}).then((value) => parent.postMessage({window: value.window}, '*'),
        (error) => parent.postMessage({error: String(error)}, '*'));
  </script>)html");
  AppBuilder builder;
  builder.invoke_handler(echo);
  run_scenario(std::move(builder), test_context(server.url("/"), {"echo"}), [](Scenario& scenario) {
    grant_echo(scenario);
    WindowBuilder builder = main_opening_popups(scenario, server.url("/"));
    build_and_wait(scenario, builder, [&scenario](Window window) {
      // The listeners are set before open(), so a quick popup cannot answer unheard. Either a
      // window message or a channel message settles the wait, and `take` then removes both
      // listeners, so one answer goes with one name. The loop awaits each popup before it opens
      // the next and closes none, so `own` and the frame's call are made after all four have
      // answered.
      evaluate(window,
               "const channel = new BroadcastChannel('answers');"
               "const answer = () => new Promise((resolve) => {"
               "  const take = (event) => { removeEventListener('message', take);"
               "    channel.onmessage = null; resolve(event.data); };"
               "  addEventListener('message', take); channel.onmessage = take; });"
               "const answers = {};"
               "for (const [name, url, features] of [['plain', '/popup', ''],"
               "    ['cut', '/popup?cut', ''], ['noopener', '/popup', 'noopener'],"
               "    ['second', '/popup', '']]) {"
               "  const next = answer(); open(url, '_blank', features); answers[name] = await next;"
               "}"
               "answers.own = await window.__sash.invoke('echo', {}).then("
               "  (value) => ({window: value.window}), (error) => ({error: String(error)}));"
               "const child = document.createElement('iframe'); child.src = '/child';"
               "const next = answer(); document.body.appendChild(child);"
               "answers.child = await next;"
               "return answers;",
               [&scenario](Result<nlohmann::json> result) {
                 if (!ran(scenario, result, "the pages ran")) {
                   return;
                 }
                 // An answer that carries an error has no `window`, reads as an empty string and
                 // fails the prefix test. What follows "main-opened-" in the label is left open.
                 for (const char* name : {"plain", "cut", "noopener", "second"}) {
                   const std::string window = result->at(name).value("window", "");
                   scenario.check(window.starts_with("main-opened-"),
                                  std::string(name) + " popup: its own window: " + result->dump());
                 }
                 scenario.check(result->at("own").value("window", "") == "main",
                                "the opener is itself while its popups live: " + result->dump());
                 scenario.check(result->at("child").value("window", "") == "main",
                                "so is its frame of the same origin: " + result->dump());
                 scenario.pass();
               });
    });
  });
}

std::vector<std::string> marked;

bool echo_or_mark(Invoke& invoke) {
  if (invoke.command == "mark") {
    marked.push_back(invoke.window.label());
    invoke.resolver.resolve(nullptr);
    return true;
  }
  return echo(invoke);
}

// A popup's call still on its way while the popup is destroyed is nobody's.
SASH_SCENARIO(PageBridge, ACallFromAPopupBeingDestroyedIsNotItsOpeners) {
  static TestServer server;
  server.page("/", "<!doctype html><title>opener</title>");
  // The calls are sent without waiting, and the message goes out after the twentieth, so the
  // opener can close the popup while answers are still due. The empty catch keeps refused calls
  // from raising unhandled rejections.
  server.page("/closing", R"html(<!doctype html><script>
    for (let i = 0; i < 20; i++) window.__sash.invoke('mark', {}).catch(() => {});
    opener.postMessage('asked', '*');
  </script>)html");
  AppBuilder builder;
  builder.invoke_handler(echo_or_mark);
  run_scenario(
      std::move(builder), test_context(server.url("/"), {"echo", "mark"}), [](Scenario& scenario) {
        grant_echo(scenario);
        // Without this grant `mark` would be refused for every window, and the check on the labels
        // would prove nothing.
        scenario.check(
            scenario.app()
                .authority()
                .add_capability(
                    CapabilityRecord::start("mark").add_window("*").add_permission("allow-mark"))
                .has_value(),
            "mark grant added");
        WindowBuilder builder = main_opening_popups(scenario, server.url("/"));
        build_and_wait(scenario, builder, [&scenario](Window window) {
          // The promise is made before open(), so the popup's message cannot be missed, and the
          // popup is closed as soon as it arrives. The opener's echo follows at once, while calls
          // of the popup may still be on their way.
          evaluate(window,
                   "const asked = new Promise((resolve) => addEventListener('message', "
                   "  (event) => event.data === 'asked' && resolve(), {once: true}));"
                   "const popup = open('/closing'); await asked; popup.close();"
                   "return (await window.__sash.invoke('echo', {})).window;",
                   [&scenario](Result<nlohmann::json> own) {
                     scenario.check(own && *own == "main", "the opener is answered");
                     // How many of the calls get through depends on timing, so no number is
                     // expected and an empty list passes; the one wrong label is "main".
                     for (const std::string& label : marked) {
                       scenario.check(label != "main", "a popup's call ran as the opener's");
                     }
                     scenario.pass();
                   });
        });
      });
}

std::vector<InvokeResolver> held;

bool measure_or_hold(Invoke& invoke) {
  if (invoke.command == "hold") {
    // The handler returns true without answering, so the page's promise stays pending until the
    // kept resolver is used.
    held.push_back(invoke.resolver);
    // The 64th call releases all of them, itself included, in order of arrival. Clearing the list
    // afterwards keeps a later round from answering them again.
    if (held.size() == 64) {
      for (const InvokeResolver& resolver : held) {
        resolver.resolve("released");
      }
      held.clear();
    }
    return true;
  }
  if (invoke.command == "measure") {
    auto text = invoke.arg("text");
    // size() counts the bytes of the UTF-8 string, so a four-byte character adds 4. A missing
    // `text` becomes a rejection with the error's message.
    text ? invoke.resolver.resolve(text->get().get<std::string>().size())
         : invoke.resolver.reject(text.error().message);
    return true;
  }
  return echo(invoke);
}

// Puts all commands into one capability; "echo" becomes "allow-echo". Nothing else in the name is
// changed, so a command with an underscore would not fit: `need_arg` goes with "allow-need-arg" in
// the page command tests.
void grant_all(Scenario& scenario, std::initializer_list<const char*> commands) {
  CapabilityRecord record = CapabilityRecord::start("all").add_window("*");
  for (const char* command : commands) {
    record.add_permission(std::string("allow-") + command);
  }
  scenario.check(scenario.app().authority().add_capability(record).has_value(), "grants added");
}

// Opens "main" on `page`, runs `script` there and passes when it returns
// `expected`.
void expect_main_returns(Scenario& scenario, const std::string& page, const char* script,
                         nlohmann::json expected, std::string what) {
  // The callbacks may run after this function has returned, so they hold `expected` and `what` by
  // value. `script` is held as a bare pointer and must outlive them, as the string literals passed
  // here do.
  build_and_wait(
      scenario, WindowBuilder(scenario.app(), "main", WebviewUrl::external(*url::parse(page))),
      [&scenario, script, expected = std::move(expected), what = std::move(what)](Window window) {
        evaluate(window, script, [&scenario, expected, what](Result<nlohmann::json> result) {
          scenario.check(result && *result == expected,
                         what + ": " + (result ? result->dump() : result.error().message));
          scenario.pass();
        });
      });
}

// What the page sends is measured in UTF-8 bytes before it is copied to the
// shell; the boundary is exact whatever the characters. Values with no JSON
// text are told apart from texts that are too large.
SASH_SCENARIO(PageBridge, TheRelayMeasuresWhatThePageSendsInBytes) {
  static TestServer server;
  server.page("/", "<!doctype html><title>top</title>");
  AppBuilder builder;
  builder.invoke_handler(measure_or_hold);
  run_scenario(
      std::move(builder), test_context(server.url("/"), {"echo", "measure"}),
      [](Scenario& scenario) {
        grant_all(scenario, {"echo", "measure"});
        build_and_wait(
            scenario,
            WindowBuilder(scenario.app(), "main",
                          WebviewUrl::external(*url::parse(server.url("/")))),
            [&scenario](Window window) {
              // {"text":"…"} is 11 bytes around the text; four-byte characters
              // are two UTF-16 units each.
              evaluate(
                  window,
                  "const ask = (command, args) => window.__sash.invoke(command, args).then("
                  "  (value) => ({ok: value}), (error) => ({error: String(error)}));"
                  "const full = '\\u{1F600}'.repeat(262141) + 'x';"
                  "return {"
                  "  full: await ask('measure', {text: full}),"
                  "  over: await ask('measure', {text: full + 'x'}),"
                  "  wide: await ask('measure', {text: '\\u4e00'.repeat(1048000)}),"
                  "  name: await ask('\\u00e9'.repeat(128) + 'x', {}),"
                  "  longest: await ask('\\u00e9'.repeat(128), {}),"
                  "  function: await ask('echo', () => 1),"
                  "  symbol: await ask('echo', Symbol('s')),"
                  "  bigint: await ask('echo', {n: 1n}),"
                  "};",
                  [&scenario](Result<nlohmann::json> result) {
                    if (!ran(scenario, result, "the page ran")) {
                      return;
                    }
                    const std::string all = result->dump();
                    // The largest text that fits: 262141 characters of 4 bytes and one `x` make
                    // 1048565, and the 11 bytes around them bring it to 1048576. The handler gives
                    // back the size of the text alone.
                    scenario.check(result->at("full").value("ok", 0) == 1048565,
                                   "exactly 1 MiB of arguments is read whole: " + all);
                    // `over` is one byte more, 1048577. `wide` has 1048000 characters of 3 bytes,
                    // 3144000 in all; counted in UTF-16 units it would fit, so its refusal shows
                    // that bytes are counted.
                    for (const char* name : {"over", "wide"}) {
                      scenario.check(result->at(name)
                                             .value("error", "")
                                             .find("the arguments are larger than 1048576 bytes") !=
                                         std::string::npos,
                                     std::string(name) + ": refused for its size: " + all);
                    }
                    // JSON.stringify gives undefined for a function or a symbol and throws on a
                    // BigInt; both ways of having no text must end in the same message.
                    for (const char* name : {"function", "symbol", "bigint"}) {
                      scenario.check(
                          result->at(name).value("error", "") == "the arguments are not JSON",
                          std::string(name) + ": not JSON: " + all);
                    }
                    // 128 characters of 2 bytes plus one make 257 bytes, although the name is just
                    // 129 characters long.
                    scenario.check(result->at("name").value("error", "") ==
                                       "the command name is longer than 256 bytes",
                                   "a 257-byte name is refused by the relay: " + all);
                    // Exactly 256 bytes are within the limit. No such command exists, so "not
                    // found" is the shell's answer and shows that the relay let the name through.
                    scenario.check(result->at("longest").value("error", "").find("not found") !=
                                       std::string::npos,
                                   "a 256-byte name reaches the shell: " + all);
                    scenario.pass();
                  });
            });
      });
}

// A frame has at most 64 calls waiting; the next is refused at once, and the
// frame may call again once answers came. The shell answers the held calls
// when the 64th arrives.
SASH_SCENARIO(PageBridge, AFramesCallsInFlightAreBounded) {
  static TestServer server;
  server.page("/", "<!doctype html><title>top</title>");
  AppBuilder builder;
  builder.invoke_handler(measure_or_hold);
  run_scenario(
      std::move(builder), test_context(server.url("/"), {"echo", "hold"}), [](Scenario& scenario) {
        grant_all(scenario, {"echo", "hold"});
        // The 64 holds and the first echo go out in one turn with no await between them, so no
        // answer can free a place before the echo asks for one. Promise.all then waits for all 64
        // answers, after which a new echo must succeed.
        expect_main_returns(
            scenario, server.url("/"),
            "const held = Array.from({length: 64}, () => window.__sash.invoke('hold', {}));"
            "const refused = await window.__sash.invoke('echo', {}).then("
            "  () => 'answered', (error) => String(error));"
            "const released = await Promise.all(held);"
            "const again = (await window.__sash.invoke('echo', {})).window;"
            "return {refused, released: released.length, again};",
            {{"refused", "more than 64 calls of this frame are waiting for an answer"},
             {"released", 64},
             {"again", "main"}},
            "the 65th call is refused, the next after the answers is not");
      });
}

// document.open() removes the event listeners from the document and its window, and answers reach
// the page as window events, so the bridge has to go on hearing them afterwards.
SASH_SCENARIO(PageBridge, AReopenedDocumentStillReachesTheShell) {
  static TestServer server;
  server.page("/", "<!doctype html><title>first</title>");
  AppBuilder builder;
  builder.invoke_handler(echo);
  run_scenario(std::move(builder), test_context(server.url("/"), {"echo"}), [](Scenario& scenario) {
    grant_echo(scenario);
    const std::string origin = server.url("/");
    // The first echo shows the bridge at work before the reopen. The title proves that the
    // document was replaced by the time the script returns, and `again` was asked for after that
    // replacement.
    expect_main_returns(scenario, origin,
                        "await window.__sash.invoke('echo', {});"
                        "document.open(); document.write('<title>second</title><p>reopened</p>');"
                        "document.close();"
                        "const again = await window.__sash.invoke('echo', {});"
                        "return {title: document.title, again};",
                        {{"title", "second"}, {"again", {{"origin", origin}, {"window", "main"}}}},
                        "answered after document.open()");
  });
}

// The answer to a call still on its way when the page reopens its document
// reaches the call.
SASH_SCENARIO(PageBridge, ACallPendingAcrossADocumentReopenSettles) {
  static TestServer server;
  server.page("/", "<!doctype html><title>first</title>");
  AppBuilder builder;
  builder.invoke_handler(echo);
  run_scenario(std::move(builder), test_context(server.url("/"), {"echo"}), [](Scenario& scenario) {
    grant_echo(scenario);
    // Here the document is replaced while the call is out: the promise is looked at only after
    // document.close(). A lost answer would leave it pending and the script without a result.
    expect_main_returns(
        scenario, server.url("/"),
        "const pending = window.__sash.invoke('echo', {});"
        "document.open(); document.write('<title>second</title>'); document.close();"
        "return (await pending).window;",
        "main", "the call settles with its answer");
  });
}

}  // namespace
}  // namespace sash::test
