// The diagnostics script in a real page served from 127.0.0.1, with a stub of
// the framework's window.__sash.invoke that records every call.

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/pages/invoke_stub.h"
#include "tests/engine/pages/local_http_server.h"
#include "tests/engine/pages/web_view_fixture.h"
#include "web/page_texts.h"

namespace corvane::pages_test {
namespace {

// Page-side helpers for the test's scripts.
constexpr std::string_view kHelpers = R"js(
const records = () => window.__calls.map((call) => call.args.record);
const events = () => records().map((record) => record.event);
const last = () => records().at(-1);
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
// Lets resolved invoke calls settle without waiting for a timer.
const drain = async () => {
  for (let i = 0; i < 5; i += 1) await null;
};
const nextWindow = () => new Promise((resolve) => setTimeout(resolve, 1100));
)js";

// Each test installs the scripts first and loads a page after that, since an added script takes
// effect on the next page load. A test then provokes events in the page and reads the records back
// through the helpers.
class DiagnosticsScriptTest : public WebViewFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.listen());
    // Paths without a route, such as /missing and /missing.png, are left out on purpose: the tests
    // count on a 404 for them.
    server_.route("/", Route{.body = "<!doctype html><title>hosted</title><p>hosted</p>"});
    server_.route("/framed", Route{.body = "<!doctype html><iframe src=\"/\"></iframe>"});
    server_.route("/image", Route{.body = "<!doctype html><img src=\"/missing.png?x=1\">"});
    // Listening and then stopping gives an origin with a real port number on which nothing
    // answers, so a fetch to it fails at the network level and not with an HTTP status.
    ASSERT_TRUE(closed_.listen());
    closed_.stop();
  }

  void install(const std::string& origins_json) {
    // The stub goes in first so that invoke is there when the diagnostics script looks for it.
    // Both are added to all frames, which leaves it to the script itself to stay out of an iframe.
    add_script(kInvokeStub, Frames::All);
    // DIAGNOSTICS_SCRIPT ends inside an open call. The text added here supplies the settings
    // object as the last argument and closes the call, so the constant is not valid JavaScript
    // without it.
    add_script(std::string(web::DIAGNOSTICS_SCRIPT) + "{\"origins\":" + origins_json + "});",
               Frames::All);
  }
  void install_for_this_server() {
    install("[\"" + server_.origin() + "\",\"corvane-start://localhost\"]");
  }

  // The helpers are placed in front of each body, so they exist only for that one evaluation.
  // Bodies may use await and hand their result back with return.
  nlohmann::json run(const std::string& body) { return eval(std::string(kHelpers) + body); }

  // The message of the record that console.error of these arguments sends.
  nlohmann::json message_of(const std::string& arguments) {
    // The settle lets the stub's promise resolve, so that this call no longer counts as in flight
    // when a test sends its next message.
    return run("console.error(" + arguments + "); await settle(); return last().message;");
  }

  LocalHttpServer server_;
  LocalHttpServer closed_;
};

// The first call has to be page_started, sent by the script on its own before the test does
// anything in the page.
TEST_F(DiagnosticsScriptTest, SendsPageStartedWithThePageFields) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/"));
  const auto calls = eval("return window.__calls;");
  ASSERT_GE(calls.size(), 1U);
  EXPECT_EQ(calls[0]["command"], "record_diagnostic");
  const auto& record = calls[0]["args"]["record"];
  // The key order is read inside the page because nlohmann::json sorts object keys, so the record
  // copied to C++ no longer shows the order in which the script wrote them.
  EXPECT_EQ(run("return Object.keys(window.__calls[0].args.record);"),
            nlohmann::json({"event", "message", "pageId", "navigationType", "online",
                            "visibilityState", "persisted"}));
  EXPECT_EQ(record["event"], "page_started");
  EXPECT_EQ(record["message"], "");
  // 36 is the length of a UUID in text form: 32 hexadecimal digits and 4 hyphens.
  EXPECT_TRUE(std::string(record["pageId"]).size() == 36U) << record["pageId"];
  EXPECT_EQ(record["navigationType"], "navigate");
  EXPECT_EQ(record["online"], true);
  EXPECT_TRUE(record["visibilityState"].is_string());
  EXPECT_EQ(record["persisted"], false);
  // The pageshow event can come after load() has returned, so the script gets a turn of the event
  // loop before the records are searched.
  EXPECT_TRUE(run("await settle(); return events().includes('page_shown');"));
  // Putting the ids in a Set leaves one element only if all records of the page carry the same
  // pageId.
  EXPECT_EQ(run("return new Set(records().map((r) => r.pageId)).size;"), 1);
}

// The second load makes a new document in the same view, and the script runs again there. An id
// kept across loads, in session storage for instance, would fail here.
TEST_F(DiagnosticsScriptTest, ANewPageDrawsANewPageId) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/"));
  const auto first = eval("return window.__calls[0].args.record.pageId;");
  ASSERT_TRUE(load(server_.origin() + "/?again"));
  EXPECT_NE(eval("return window.__calls[0].args.record.pageId;"), first);
}

TEST_F(DiagnosticsScriptTest, LeavesOtherOriginsFramesAndPagesWithoutInvokeAlone) {
  const std::string untouched =
      "console.error === window.__before.error && console.warn === window.__before.warn && "
      "window.fetch === window.__before.fetch";
  // The list names only a foreign origin, so the page just loaded is not on it. Not even
  // page_started may be sent, and the console and fetch functions must still be the very same
  // objects.
  install("[\"https://app.example.test\"]");
  ASSERT_TRUE(load(server_.origin() + "/"));
  EXPECT_EQ(eval("console.error('x'); return [" + untouched + ", window.__calls.length];"),
            nlohmann::json({true, 0}));
}

TEST_F(DiagnosticsScriptTest, IsNotInstalledInFrames) {
  install_for_this_server();
  // The iframe shows "/" from the same server, so its origin is on the allowed list. The origin
  // check therefore cannot be what keeps the script out of it.
  ASSERT_TRUE(load(server_.origin() + "/framed"));
  // The frame may still be loading when the outer page is ready, hence the wait for its load
  // event. Without it the test could look at the frame's initial blank document, where being
  // untouched proves nothing.
  const auto frame = run(R"js(
    const frame = document.querySelector('iframe');
    if (frame.contentDocument.readyState !== 'complete') {
      await new Promise((resolve) => frame.addEventListener('load', resolve));
    }
    const w = frame.contentWindow;
    w.console.error('from the frame');
    await settle();
    return {
      untouched: w.console.error === w.__before.error && w.fetch === w.__before.fetch,
      fromFrame: window.__calls.filter((call) => !call.top).length,
      topWrapped: console.error !== window.__before.error,
    };
  )js");
  EXPECT_EQ(frame["untouched"], true);
  EXPECT_EQ(frame["fromFrame"], 0);
  // This guards against a hollow pass: the script did run in the top page, so the frame was left
  // alone by choice.
  EXPECT_EQ(frame["topWrapped"], true);
}

TEST_F(DiagnosticsScriptTest, DoesNothingWithoutInvoke) {
  install_for_this_server();
  // The origin is allowed here, which leaves the absent invoke as the only reason for the script
  // to keep its hands off the page.
  ASSERT_TRUE(load(server_.origin() + "/?invoke=none"));
  EXPECT_EQ(
      eval("return console.error === window.__before.error && "
           "console.warn === window.__before.warn && window.fetch === window.__before.fetch;"),
      true);
}

// Two limits work together: one string gets at most 4096 UTF-16 units, and the whole message at
// most 8192, with the spaces between arguments counted.
TEST_F(DiagnosticsScriptTest, CutsStringsToTheirShareOfTheBudget) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/"));
  const auto message = message_of("'x'.repeat(5000), 'y'.repeat(5000)");
  // 4096 units of x, one space and 4095 of y make 8192, so the second string loses one more unit
  // than its own limit would take.
  EXPECT_EQ(message, std::string(4096, 'x') + " " + std::string(4095, 'y'));
  const auto three = run(R"js(
    console.error('a'.repeat(4000), 'b'.repeat(4000), 'c'.repeat(400), 7);
    await settle();
    return last().message;
  )js");
  // 4000 + 1 + 4000 + 1 leaves 190 of the 8192 units for the third string. Nothing remains for the
  // 7, which vanishes together with its separator.
  EXPECT_EQ(three,
            std::string(4000, 'a') + " " + std::string(4000, 'b') + " " + std::string(190, 'c'));
  // Values that JSON cannot hold, such as undefined, symbols and bigints, are written as plain
  // text, and the bigint loses its n suffix.
  EXPECT_EQ(message_of("'short', 42, true, null, undefined, Symbol('s'), 10n"),
            "short 42 true null undefined Symbol(s) 10");
}

TEST_F(DiagnosticsScriptTest, NeverSendsALoneSurrogate) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/"));
  // The emoji takes two UTF-16 units, so the string has 4097 and the cut at 4096 falls between
  // them. The half that is left must become U+FFFD, which keeps the length at 4096 and the string
  // well formed.
  EXPECT_EQ(run(R"js(
    console.error('x'.repeat(4095) + '\u{1F600}');
    await settle();
    const message = last().message;
    return [message.length, message.at(-1) === '\ufffd', message.isWellFormed()];
  )js"),
            nlohmann::json({4096, true, true}));
}

TEST_F(DiagnosticsScriptTest, RedactsSensitiveAndOverLongKeys) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/"));
  // The keys are chosen in near pairs. Case and hyphens do not hide a sensitive name, passport is
  // redacted though it is no password, and body is redacted while bodyText is not. The last key
  // has 129 characters, one more than a key may have.
  const auto message = message_of(
      "{password: 'p', user: {name: 'n', token: 't'}, passport: 'x', 'X-Api-Key': 'k', "
      "Authorization: 'a', body: 'b', bodyText: 'ok', messages: [], ['k'.repeat(129)]: 'v'}");
  // Comparing parsed values ignores key order. The overlong key comes back cut to 128 characters
  // with its value redacted, whatever that value was.
  EXPECT_EQ(nlohmann::json::parse(std::string(message)), nlohmann::json::parse(R"({
              "password": "[redacted]",
              "user": {"name": "n", "token": "[redacted]"},
              "passport": "[redacted]",
              "X-Api-Key": "[redacted]",
              "Authorization": "[redacted]",
              "body": "[redacted]",
              "bodyText": "ok",
              "messages": "[redacted]",
              ")" + std::string(128, 'k') + R"(": "[redacted]"
            })"));
}

TEST_F(DiagnosticsScriptTest, MarksCyclesDepthAccessorsAndArrays) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/"));
  // Both getter functions throw, so the test fails if the script reads the accessor or lets
  // JSON.stringify call toJSON. In the last object the plain __proto__ sets the prototype, while
  // the computed one creates an ordinary property of that name.
  const auto message = run(R"js(
    const loop = { name: 'a' };
    loop.self = loop;
    const deep = { l1: { l2: { l3: { l4: 1 } } } };
    const getter = { get value() { throw new Error('called'); }, toJSON() { throw new Error('called'); } };
    console.error(loop, deep, getter, ['one'], { __proto__: null, ['__proto__']: 'kept' });
    await settle();
    return last().message;
  )js");
  const std::string text = message;
  // Three nested objects are written out, the outer one and those under l1 and l2. The object
  // under l3 would be the fourth and becomes the marker.
  EXPECT_EQ(text.substr(0, text.find(" {\"value\"")),
            R"({"name":"a","self":"[circular]"} {"l1":{"l2":{"l3":"[depth limit]"}}})");
  EXPECT_NE(
      text.find(R"({"value":"[accessor]","toJSON":"toJSON() { throw new Error('called'); }"})"),
      std::string::npos)
      << text;
  // Arrays are written as objects with their indexes as keys, so ['one'] turns into {"0":"one"}.
  EXPECT_NE(text.find(R"( {"0":"one"} {"__proto__":"kept"})"), std::string::npos) << text;
}

TEST_F(DiagnosticsScriptTest, SpendsAtMostSixtyFourEntries) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/"));
  // The generated JSON contains no spaces, so the last space in the message separates it from the
  // second argument. That holds only as long as the marker for that argument has no space either.
  const auto result = run(R"js(
    const wide = () => Object.fromEntries(Array.from({ length: 30 }, (_, i) => ['k' + i, i]));
    console.error([wide(), wide(), wide()], 'after');
    await settle();
    const message = last().message;
    const json = message.slice(0, message.lastIndexOf(' '));
    const parsed = JSON.parse(json);
    return {
      keys: [0, 1, 2].map((i) => Object.keys(parsed[i]).length),
      truncated: parsed[2].__truncated,
      tail: message.slice(message.lastIndexOf(' ') + 1),
    };
  )js");
  // The 13 keys of the third object include __truncated, so 12 of its 30 entries survive. The
  // outer array's 3 entries and the keys add up to 3 + 24 + 24 + 13 = 64.
  EXPECT_EQ(result["keys"], nlohmann::json({24, 24, 13}));
  EXPECT_EQ(result["truncated"], true);
  // The budget is shared by all arguments of one call: even a plain string after the object is
  // replaced once it is spent.
  EXPECT_EQ(result["tail"], "[truncated]");
}

TEST_F(DiagnosticsScriptTest, SendsErrorsAsNameMessageAndStack) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/"));
  const auto error = nlohmann::json::parse(std::string(message_of("new TypeError('bad thing')")));
  ASSERT_TRUE(error.is_object());
  EXPECT_EQ(error.size(), 3U);
  EXPECT_EQ(error["name"], "TypeError");
  EXPECT_EQ(error["message"], "bad thing");
  EXPECT_TRUE(error["stack"].is_string());
  // Key order is again checked in the page, where JSON.parse preserves it.
  EXPECT_EQ(run("return Object.keys(JSON.parse(last().message));"),
            nlohmann::json({"name", "message", "stack"}));
}

TEST_F(DiagnosticsScriptTest, ReplacesAMessageThatCannotBeBuilt) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/"));
  // The proxy throws as soon as its keys are listed. The record must still go out with a fixed
  // text, and the exception must not reach the code that called console.error.
  EXPECT_EQ(message_of("new Proxy({}, { ownKeys() { throw new Error('no'); } })"),
            "[unserializable diagnostic]");
}

TEST_F(DiagnosticsScriptTest, KeepsConsoleBehaviour) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/"));
  // The wrapper has to pass the arguments on to the original console.warn as well as send a
  // record, so both sides are read.
  const auto result = run(R"js(
    console.warn('careful', 1);
    await settle();
    return { warned: window.__warnings.includes('careful 1'), event: last().event, message: last().message };
  )js");
  EXPECT_EQ(result["warned"], true);
  EXPECT_EQ(result["event"], "console_warn");
  EXPECT_EQ(result["message"], "careful 1");
}

TEST_F(DiagnosticsScriptTest, ReportsFailedFetchesWithOriginAndPathOnly) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/"));
  // The record count is taken right after the 404. The aborted fetch, the two with data: and ipc:
  // addresses and the successful one must leave it as it was, while each still gives the page its
  // normal outcome.
  const auto result = run(R"js(
    const response = await fetch('/missing?token=abc#part');
    await settle();
    const failure = last();
    const count = records().length;
    const aborter = new AbortController();
    const aborted = fetch('/missing', { signal: aborter.signal });
    aborter.abort();
    const abortName = await aborted.then(() => 'resolved', (error) => error.name);
    const dataName = await fetch('data:broken').then(() => 'resolved', (error) => error.name);
    const ipcName = await fetch('ipc://localhost/record_diagnostic').then(() => 'resolved', (error) => error.name);
    const fine = (await fetch('/')).status;
    await settle();
    return {
      status: response.status,
      isResponse: response instanceof Response,
      event: failure.event,
      message: failure.message,
      abortName,
      dataName,
      ipcName,
      fine,
      quiet: records().length === count,
    };
  )js");
  EXPECT_EQ(result["status"], 404);
  EXPECT_EQ(result["isResponse"], true);
  EXPECT_EQ(result["event"], "http_failure");
  // Both the query with its token and the fragment are dropped from the address, so neither ends
  // up in a log.
  EXPECT_EQ(result["message"], "404 " + server_.origin() + "/missing");
  EXPECT_EQ(result["abortName"], "AbortError");
  EXPECT_EQ(result["dataName"], "TypeError");
  EXPECT_EQ(result["ipcName"], "TypeError");
  EXPECT_EQ(result["fine"], 200);
  EXPECT_EQ(result["quiet"], true);
}

TEST_F(DiagnosticsScriptTest, ReportsNetworkFailuresAndPassesTheRejectionOn) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/"));
  const auto result =
      run("const url = " + nlohmann::json(closed_.origin() + "/down?q=1").dump() + ";" + R"js(
    const reason = await fetch(url).then(() => null, (error) => error);
    await settle();
    return { passed: reason instanceof TypeError, event: last().event, message: last().message };
  )js");
  EXPECT_EQ(result["passed"], true);
  EXPECT_EQ(result["event"], "network_failure");
  const std::string message = result["message"];
  const std::string prefix = closed_.origin() + "/down {";
  ASSERT_EQ(message.substr(0, prefix.size()), prefix) << message;
  // The prefix ends with the opening brace, so parsing starts one character before its end to
  // include that brace in the JSON.
  EXPECT_EQ(nlohmann::json::parse(message.substr(prefix.size() - 1))["name"], "TypeError");
}

TEST_F(DiagnosticsScriptTest, ReportsUncaughtErrorsRejectionsAndFailedResources) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/image"));
  // The error is thrown from a timer because a throw in the body itself would only fail this
  // evaluation. The 50 ms let that timer run and the browser report the rejection, which it does
  // only once it sees that nobody handled it.
  const auto result = run(R"js(
    setTimeout(() => { throw new RangeError('boom'); });
    Promise.reject('why');
    await new Promise((resolve) => setTimeout(resolve, 50));
    window.dispatchEvent(new Event('offline'));
    window.dispatchEvent(new Event('online'));
    const find = (event) => records().find((record) => record.event === event);
    return {
      image: find('resource_load_failed').message,
      uncaught: JSON.parse(find('uncaught_error').message),
      rejection: find('unhandled_rejection').message,
      order: events().filter((e) => e.startsWith('network_')),
    };
  )js");
  // Unlike a failed fetch, a failed resource keeps its query in the message.
  EXPECT_EQ(result["image"], "IMG " + server_.origin() + "/missing.png?x=1");
  EXPECT_EQ(result["uncaught"]["name"], "RangeError");
  EXPECT_EQ(result["uncaught"]["message"], "boom");
  EXPECT_EQ(result["rejection"], "why");
  EXPECT_EQ(result["order"], nlohmann::json({"network_offline", "network_online"}));
}

TEST_F(DiagnosticsScriptTest, SendsLifeCycleEventsEmptyWithTheirPersistedFlag) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/"));
  // The events are dispatched by hand because a real pagehide would end the page under test. The
  // settle comes first so that the page's own page_shown lands before the slice and not in it.
  const auto result = run(R"js(
    await settle();
    const before = records().length;
    window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true }));
    window.dispatchEvent(new PageTransitionEvent('pageshow', { persisted: true }));
    window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false }));
    document.dispatchEvent(new Event('visibilitychange', { bubbles: true }));
    return records().slice(before).map((r) => [r.event, r.message, r.persisted]);
  )js");
  EXPECT_EQ(result, nlohmann::json::parse(R"([
    ["page_hidden", "", true],
    ["page_shown", "", true],
    ["page_hidden", "", false],
    ["visibility_changed", "", false]
  ])"));
}

TEST_F(DiagnosticsScriptTest, LimitsRecordsPerWindowAndReportsTheDroppedCount) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/"));
  // The first wait moves the records of the page load into an earlier window, so the burst has the
  // full allowance. Draining after each error keeps the calls in flight low, which leaves the
  // window limit as the only cause of drops.
  const auto result = run(R"js(
    await nextWindow();
    const before = records().length;
    for (let i = 0; i < 70; i += 1) {
      console.error('burst ' + i);
      await drain();
    }
    const inWindow = records().length - before;
    await nextWindow();
    console.error('later');
    await settle();
    return { inWindow, tail: records().slice(-2).map((r) => [r.event, r.message]) };
  )js");
  // 70 errors against a limit of 60 leave 10 dropped. That number is held back and sent just ahead
  // of the first record of the next window.
  EXPECT_EQ(result["inWindow"], 60);
  EXPECT_EQ(result["tail"], nlohmann::json::parse(
                                R"([["log_records_dropped", "10"], ["console_error", "later"]])"));
}

TEST_F(DiagnosticsScriptTest, LimitsCallsInFlight) {
  install_for_this_server();
  ASSERT_TRUE(load(server_.origin() + "/"));
  // In hold mode the stub leaves its promises pending, so ten errors in a row fill the 8 places
  // and 2 are dropped. A place becomes free only after a release and the settle that follows it.
  const auto result = run(R"js(
    await settle();
    window.__invokeMode = 'hold';
    const before = records().length;
    for (let i = 0; i < 10; i += 1) console.error('held ' + i);
    const held = records().length - before;
    window.__release(1);
    await settle();
    console.error('seventh in flight');
    const noDroppedYet = last().message;
    window.__release(2);
    await settle();
    console.error('after release');
    return { held, noDroppedYet, tail: records().slice(-2).map((r) => [r.event, r.message]) };
  )js");
  EXPECT_EQ(result["held"], 8);
  EXPECT_EQ(result["noDroppedYet"], "seventh in flight");
  // The count of 2 is still unsent after the first release and goes out after the second, when
  // there is room for it as well as for the new record.
  EXPECT_EQ(result["tail"],
            nlohmann::json::parse(
                R"([["log_records_dropped", "2"], ["console_error", "after release"]])"));
}

TEST_F(DiagnosticsScriptTest, WarnsOnceWhenEveryCallFails) {
  const std::string warning =
      "Corvane local diagnostics are unavailable. Check ~/.corvane/logs permissions.";
  install_for_this_server();
  // The two modes cover a promise that rejects and an invoke that throws at once. Reloading for
  // each mode gives a fresh page in which no warning has been shown yet.
  for (const std::string mode : {"reject", "throw"}) {
    ASSERT_TRUE(load(server_.origin() + "/?invoke=" + mode));
    const auto result = run(R"js(
      for (let i = 0; i < 3; i += 1) {
        console.error('lost ' + i);
        await settle();
      }
      return {
        warnings: window.__warnings,
        calls: window.__calls.length,
        warnReported: events().includes('console_warn'),
      };
    )js");
    EXPECT_EQ(result["warnings"], nlohmann::json({warning})) << mode;
    // A failed call does not switch the script off: it goes on trying for later records and only
    // the warning is not repeated.
    EXPECT_EQ(result["calls"], 5) << mode;  // page_started, page_shown and three errors
    // The warning must bypass the script's own console.warn wrapper. Otherwise it would be
    // reported as a record, and that call would fail in turn.
    EXPECT_EQ(result["warnReported"], false) << mode;
  }
}

}  // namespace
}  // namespace corvane::pages_test
