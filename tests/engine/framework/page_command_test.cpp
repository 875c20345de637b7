/*
 * Calls commands from pages through window.__sash.invoke and checks the answers: resolved,
 * rejected, routed to a plugin or refused by the access check. The pages come from a local
 * TestServer, which is the app's own frontend under one host name and remote when reached as
 * "localhost". Steps that depend on each other are nested in callbacks, and the innermost one
 * calls pass(). The scenarios share the counter in handle_app_command, which shows whether a call
 * got past the access check. A grant has to be added before the call that needs it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "framework/access/capability.h"
#include "framework/app.h"
#include "framework/plugin.h"
#include "tests/engine/support/app_scenario.h"
#include "tests/engine/support/test_server.h"

namespace sash::test {
namespace {

// Nothing sets it back, so the checks for 0 and 1 need a process in which no other scenario has
// reached the handler yet.
std::atomic<int> handled{0};

bool handle_app_command(Invoke& invoke) {
  // Counted before the command is looked at, so a call that is then turned down counts too.
  handled.fetch_add(1);
  if (invoke.command == "echo") {
    auto args = invoke.args();
    // Arguments that cannot be read show up as null in the answer rather than as a rejection.
    invoke.resolver.resolve({{"args", args ? args->get() : nlohmann::json()},
                             {"window", invoke.window.label()},
                             {"origin", std::string(invoke.origin.href())}});
    return true;
  }
  if (invoke.command == "fail") {
    invoke.resolver.reject({{"why", "no"}});
    return true;
  }
  if (invoke.command == "late") {
    // The worker's lambda owns a copy of the resolver and does not touch `invoke`, a reference
    // that need not outlive the handler. Returning true at once leaves the page's call pending
    // until the worker answers.
    InvokeResolver resolver = invoke.resolver;
    invoke.window.app().spawn([resolver] { resolver.resolve("from a worker"); });
    return true;
  }
  if (invoke.command == "need_arg") {
    auto record = invoke.arg("record");
    // A missing `record` is answered with the error's own text, which the cases below spell out in
    // full.
    record ? invoke.resolver.resolve(record->get())
           : invoke.resolver.reject(record.error().message);
    return true;
  }
  return false;  // "unlisted" and anything else
}

// A page reaches it as "plugin:demo|ping": name() matches the middle part, handle() sees only
// "ping", and `key` still holds the whole text, which the answer returns.
class DemoPlugin : public Plugin {
 public:
  std::string name() const override { return "demo"; }
  bool handle(Invoke& invoke) override {
    if (invoke.command != "ping") {
      return false;
    }
    invoke.resolver.resolve({{"pong", invoke.key}});
    return true;
  }
};

// Every call settles into {ok: value} or {err: error}.
std::string call(std::string_view command, std::string_view args = "{}") {
  // Both are pasted in unescaped: the command between single quotes, so it may hold no quote or
  // backslash, and the arguments as a JavaScript expression such as {a: [1, 'x']}.
  return "return window.__sash.invoke('" + std::string(command) + "', " + std::string(args) +
         ").then(v => ({ok: v}), e => ({err: e}));";
}

struct Case {
  std::string script;
  nlohmann::json expected;
};

// Runs the cases one after the other in `window`, then `done`.
void run_cases(Scenario& scenario, Window window, std::shared_ptr<std::vector<Case>> cases,
               std::size_t next, std::function<void()> done) {
  if (next == cases->size()) {
    done();
    return;
  }
  // The next case starts only in this callback, so the calls do not overlap. Each callback holds a
  // copy of the shared pointer, which keeps the list alive, and the reference `c` valid, after the
  // caller has returned.
  evaluate(window, (*cases)[next].script,
           [&scenario, window, cases, next, done](Result<nlohmann::json> result) {
             const Case& c = (*cases)[next];
             scenario.check(result.has_value(), "script ran: " + c.script);
             if (result) {
               scenario.check(*result == c.expected, c.script + "\n  gave " + result->dump() +
                                                         "\n  want " + c.expected.dump());
             }
             run_cases(scenario, window, cases, next + 1, done);
           });
}

// Permission names take a hyphen where the command has an underscore, and a plugin's permission
// has the plugin's name in front. `secret` is left out. Adding this record fails in an app that
// does not know all of these permissions, which the second scenario relies on.
CapabilityRecord local_grant() {
  return CapabilityRecord::start("local-test")
      .add_window("*")
      .add_permission("allow-echo")
      .add_permission("allow-fail")
      .add_permission("allow-late")
      .add_permission("allow-need-arg")
      .add_permission("allow-unlisted")
      .add_permission("demo:allow-ping");
}

SASH_SCENARIO(PageCommands, LocalPageCallsResolveRejectAndRoute) {
  static TestServer server;
  server.page("/", "<!doctype html><title>local</title>");
  AppBuilder builder;
  builder.invoke_handler(handle_app_command).plugin(std::make_shared<DemoPlugin>());
  // `unlisted` is known and granted but turned down by the handler, while `no_such_command` is not
  // in this list; the page must get the same "not found" for both.
  AppContext context =
      test_context(server.url("/"), {"echo", "fail", "late", "need_arg", "unlisted", "secret"},
                   {{"demo", {"ping"}}});
  run_scenario(std::move(builder), std::move(context), [](Scenario& scenario) {
    Result<void> granted = scenario.app().authority().add_capability(local_grant());
    scenario.check(granted.has_value(), "grant added");
    const std::string origin = server.url("/");
    // In these initializer lists, a list of pairs that begin with a string becomes an object, so
    // {{"why", "no"}} is {why: 'no'}, while {1, "x"} stays an array.
    auto cases = std::make_shared<std::vector<Case>>(std::vector<Case>{
        {call("echo", "{a: [1, 'x']}"),
         {{"ok", {{"args", {{"a", {1, "x"}}}}, {"window", "main"}, {"origin", origin}}}}},
        {call("fail"), {{"err", {{"why", "no"}}}}},
        {call("late"), {{"ok", "from a worker"}}},
        {call("plugin:demo|ping"), {{"ok", {{"pong", "plugin:demo|ping"}}}}},
        {call("unlisted"), {{"err", "command unlisted not found"}}},
        {call("no_such_command"), {{"err", "command no_such_command not found"}}},
        {call("plugin:demo|no_such_command"),
         {{"err", "command plugin:demo|no_such_command not found"}}},
        {call("need_arg"),
         {{"err",
           "invalid args `record` for command `need_arg`: command need_arg missing required key "
           "record"}}},
    });
    auto page = url::parse(server.url("/"));
    build_and_wait(scenario, WindowBuilder(scenario.app(), "main", WebviewUrl::external(*page)),
                   [&scenario, cases](Window window) {
                     run_cases(scenario, window, cases, 0, [&scenario] { scenario.pass(); });
                   });
  });
}

// The refused command's handler never runs; the refusal names the command.
SASH_SCENARIO(PageCommands, UngrantedAndRemoteCallsAreRefusedBeforeAnyHandler) {
  static TestServer server;
  server.page("/", "<!doctype html><title>page</title>");
  AppBuilder builder;
  builder.invoke_handler(handle_app_command);
  // The frontend is 127.0.0.1, so the same server reached as "localhost" is remote.
  AppContext context = test_context(server.url("/"), {"echo", "secret"});
  run_scenario(std::move(builder), std::move(context), [](Scenario& scenario) {
    // This context knows only `echo` and `secret`, so the record is refused. Nothing of it may
    // stay: its "*" would let the window "other" call echo, and the check on that window below
    // would fail.
    scenario.check(scenario.app().authority().add_capability(local_grant()).has_value() == false,
                   "a grant naming unknown permissions is refused");
    Result<void> granted = scenario.app().authority().add_capability(
        CapabilityRecord::start("echo-only").add_window("main").add_permission("allow-echo"));
    scenario.check(granted.has_value(), "grant added");
    auto remote = url::parse("http://localhost:" + std::to_string(server.port()) + "/");
    build_and_wait(
        scenario, WindowBuilder(scenario.app(), "main", WebviewUrl::external(*remote)),
        [&scenario](Window window) {
          // This script and the two after it are started without waiting for each other; only the
          // callback of the echo leads on to the second window and to pass().
          evaluate(
              window, call("plugin:window|start_dragging"),
              [&scenario](Result<nlohmann::json> drag) {
                scenario.check(
                    drag && drag->contains("err") &&
                        (*drag)["err"].get<std::string>().find("not allowed") != std::string::npos,
                    "a remote page may not move the window: " + (drag ? drag->dump() : ""));
              });
          // A name no manifest knows is unknown before anyone asks who calls.
          evaluate(window, call("no_such_command"), [&scenario](Result<nlohmann::json> unknown) {
            scenario.check(
                unknown && *unknown == nlohmann::json{{"err", "command no_such_command not found"}},
                "unknown command from a remote page: " + (unknown ? unknown->dump() : ""));
          });
          // The window and the command are both granted, so the remote origin is all that is left
          // to refuse the call for.
          evaluate(window, call("echo"), [&scenario](Result<nlohmann::json> remote_echo) {
            scenario.check(remote_echo && remote_echo->contains("err"),
                           "a remote page's call is refused");
            scenario.check(handled.load() == 0, "no handler ran for the remote page");
            auto local = url::parse(server.url("/"));
            // The reverse case: the page is local, so only the window's label stands against the
            // call.
            build_and_wait(
                scenario, WindowBuilder(scenario.app(), "other", WebviewUrl::external(*local)),
                [&scenario](Window other) {
                  // The grant names the window "main" only.
                  evaluate(other, call("echo"), [&scenario, other](Result<nlohmann::json> r) {
                    scenario.check(
                        r && r->contains("err") &&
                            (*r)["err"].get<std::string>().find("echo") != std::string::npos,
                        "window not granted: refused, naming the command: " +
                            (r ? r->dump() : std::string("?")));
                    evaluate(other, call("secret"), [&scenario](Result<nlohmann::json> s) {
                      scenario.check(s && s->contains("err"), "ungranted command refused");
                      scenario.check(handled.load() == 0, "no handler ran");
                      scenario.pass();
                    });
                  });
                });
          });
        });
  });
}

// A cross-origin frame's call is checked against its own origin, not the top page's.
SASH_SCENARIO(PageCommands, SubframeCallsCarryTheFramesOwnOrigin) {
  static TestServer server;
  const std::string remote_frame = "http://localhost:" + std::to_string(server.port()) + "/frame";
  // The frame's host name differs from the top page's, so the two have different origins while
  // sharing one window.
  server.page("/", "<!doctype html><iframe src='" + remote_frame + "'></iframe>");
  server.page("/frame",
              "<!doctype html><script>window.__sash.invoke('echo', {}).then("
              "v => parent.postMessage('frame:ok', '*'), e => parent.postMessage('frame:err', "
              "'*'));</script>");
  AppBuilder builder;
  builder.invoke_handler(handle_app_command);
  run_scenario(std::move(builder), test_context(server.url("/"), {"echo"}), [](Scenario& scenario) {
    (void)scenario.app().authority().add_capability(
        CapabilityRecord::start("echo").add_window("*").add_permission("allow-echo"));
    auto page = url::parse(server.url("/"));
    WindowBuilder builder(scenario.app(), "main", WebviewUrl::external(*page));
    // The frame may post before the evaluated script gets its turn, so the listener is set up in
    // advance and the answer kept in a promise.
    builder.initialization_script_for_main_only(
        "window.__frameAnswer = new Promise(r => addEventListener('message', e => r(e.data)));");
    build_and_wait(scenario, builder, [&scenario](Window window) {
      evaluate(window, "return await window.__frameAnswer;",
               [&scenario, window](Result<nlohmann::json> frame) {
                 scenario.check(frame && *frame == "frame:err",
                                "the remote frame is refused: " + (frame ? frame->dump() : ""));
                 // Same window and same command as the frame's call, so the frame's origin is what
                 // made the difference.
                 evaluate(window, call("echo"), [&scenario](Result<nlohmann::json> top) {
                   scenario.check(top && top->contains("ok"), "the local top page is allowed");
                   scenario.check(handled.load() == 1, "only the top page's call was handled");
                   scenario.pass();
                 });
               });
    });
  });
}

// Without a grant the drag command is refused; with one it runs (and finds no
// pointer press, since nobody pressed a button).
void check_dragging(Scenario& scenario, Window window) {
  // This call has to be answered before the grant is added, or it would be allowed.
  evaluate(
      window, call("plugin:window|start_dragging"),
      [&scenario, window](Result<nlohmann::json> refused) {
        scenario.check(
            refused && refused->contains("err") &&
                (*refused)["err"].get<std::string>().find("not allowed") != std::string::npos,
            "dragging without a grant: " + (refused ? refused->dump() : ""));
        Result<void> granted = scenario.app().authority().add_capability(
            CapabilityRecord::start("drag").add_window("main").add_permission(
                "core:window:allow-start-dragging"));
        scenario.check(granted.has_value(), "drag grant added");
        evaluate(
            window, call("plugin:window|start_dragging"), [&scenario](Result<nlohmann::json> drag) {
              // This is the command's own error, given only after the access check let the call
              // in; a missing grant would read "not allowed" as above.
              scenario.check(
                  drag &&
                      *drag == nlohmann::json{{"err", "no pointer press to drag the window from"}},
                  "granted drag runs: " + (drag ? drag->dump() : ""));
              scenario.pass();
            });
      });
}

// The in-page hotkey and the toggle command open and close the developer tools
// under the access check; dragging needs a grant like any other command.
SASH_SCENARIO(PageCommands, DevtoolsToggleAndDragRegionsGoThroughTheBridge) {
  static TestServer server;
  server.page("/", "<!doctype html><div data-sash-drag-region>bar</div>");
  // No invoke handler is set: the commands used here come from the framework itself.
  run_scenario(AppBuilder(), test_context(server.url("/")), [](Scenario& scenario) {
    // Covers the toggle alone, since check_dragging() starts from a window that may not be dragged
    // yet.
    Result<void> granted = scenario.app().authority().add_capability(
        CapabilityRecord::start("devtools")
            .add_window("main")
            .add_permission("core:webview:allow-internal-toggle-devtools"));
    scenario.check(granted.has_value(), "devtools grant added");
    auto page = url::parse(server.url("/"));
    WindowBuilder builder(scenario.app(), "main", WebviewUrl::external(*page));
    builder.devtools(true);
    build_and_wait(scenario, builder, [&scenario](Window window) {
      // A key event made by script reaches listeners in the page but not the browser's own
      // shortcuts, so it is the in-page hotkey that answers. The script returns without waiting
      // for the tools to open.
      evaluate(window,
               "dispatchEvent(new KeyboardEvent('keydown', {key: 'I', ctrlKey: true, shiftKey: "
               "true})); return true;",
               [&scenario, window](Result<nlohmann::json>) {
                 // A failed query counts as not open here and as still open in the check after the
                 // toggle, so in neither place can an error pass for the wanted state.
                 scenario.when([window] { return window.is_devtools_open().value_or(false); },
                               [&scenario, window] {
                                 evaluate(window, call("plugin:webview|internal_toggle_devtools"),
                                          [&scenario, window](Result<nlohmann::json> toggled) {
                                            scenario.check(toggled && toggled->contains("ok"),
                                                           "toggle command allowed");
                                            scenario.check(
                                                !window.is_devtools_open().value_or(true),
                                                "toggled closed");
                                            check_dragging(scenario, window);
                                          });
                               });
               });
    });
  });
}

}  // namespace
}  // namespace sash::test
