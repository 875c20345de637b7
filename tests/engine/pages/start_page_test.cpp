// The start page in a real web view, served from the corvane-start scheme by
// the page assembly, probing a hosted origin on 127.0.0.1.

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "src/start_page/start_page_document.h"
#include "tests/engine/pages/invoke_stub.h"
#include "tests/engine/pages/local_http_server.h"
#include "tests/engine/pages/web_view_fixture.h"
#include "web/page_texts.h"

namespace corvane::pages_test {
namespace {

// Turns the assembled page into a WebKit scheme response. The body is copied into the GBytes and
// the stream keeps its own reference to them, so both the local reference and the page can go away
// when this function returns.
void answer_with_start_page(WebKitURISchemeRequest* request, const std::string& hosted) {
  const start_page::StartPageResponse page = start_page::start_page_response(hosted);
  GBytes* bytes = g_bytes_new(page.body.data(), page.body.size());
  GObjectHandle<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  GObjectHandle<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(page.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(page.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : page.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The content type is also set on the response itself, besides being sent as a header. The
    // comparison is case-sensitive, so it relies on the page assembly using the lower-case name.
    if (name == "content-type") {
      webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
    }
  }
  // The response takes the headers over.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Escapes all but the unreserved characters, so a target's own query stays inside the one
// parameter: "projects?tab=1" becomes "projects%3Ftab%3D1".
std::string form_encoded(const std::string& text) {
  const GCharHandle escaped(g_uri_escape_string(text.c_str(), nullptr, FALSE));
  return escaped.get();
}

// What the page shows: its state, which surface is displayed, and the button.
constexpr std::string_view kSurface = R"js(
  const shown = (selector) => getComputedStyle(document.querySelector(selector)).display !== 'none';
  const retry = document.getElementById('retry');
  return {
    state: document.documentElement.dataset.state,
    mark: shown('.startup-mark'),
    status: shown('.startup-status'),
    offline: shown('.offline'),
    button: [retry.textContent, retry.disabled],
  };
)js";

// Starts each test with a hosted origin whose port is known but closed. A test calls
// hosted_.listen(port_) at the moment the origin should come up, before the load to have the first
// probe answered or after it to see the offline surface first.
class StartPageTest : public WebViewFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hosted_.listen());
    port_ = hosted_.port();
    // Closing the port keeps its number, so the origin() call on the next line still gives the
    // right address.
    hosted_.stop();
    hosted_url_ = hosted_.origin() + "/";
    hosted_.route("/", Route{.body = "<!doctype html><title>hosted</title>"});
    hosted_.route("/projects", Route{.body = "<!doctype html><title>projects</title>"});
    // hosted_url_ is read when the request arrives, not now, so a test may change it any time
    // before load().
    set_start_page_handler(
        [this](WebKitURISchemeRequest* request) { answer_with_start_page(request, hosted_url_); });
  }
  // The handler refers to this test object but is stored in a static that outlives it, so it must
  // be cleared before the object is destroyed.
  void TearDown() override { set_start_page_handler(nullptr); }

  std::string start_page_url(const std::string& to) const {
    return "corvane-start://localhost/?to=" + form_encoded(to);
  }
  nlohmann::json surface() { return eval(std::string(kSurface)); }
  bool wait_for_state(const std::string& state) {
    return wait_for("document.documentElement.dataset.state === '" + state + "'");
  }

  LocalHttpServer hosted_;
  std::uint16_t port_ = 0;
  std::string hosted_url_;
};

TEST_F(StartPageTest, ShowsOfflineWhileTheHostedOriginIsDownThenOpensTheTarget) {
  // The load succeeds although the origin is down, because the start page comes from the custom
  // scheme. Only its probe fails.
  ASSERT_TRUE(load(start_page_url(hosted_url_ + "projects?tab=1")));
  ASSERT_TRUE(wait_for_state("offline"));
  EXPECT_EQ(surface(), nlohmann::json::parse(R"({"state": "offline", "mark": true,
    "status": false, "offline": true, "button": ["Try again", false]})"));
  // While offline the view stays on the start page and does not move to an address that cannot be
  // reached.
  EXPECT_EQ(current_uri().rfind("corvane-start://localhost/", 0), 0U);

  ASSERT_TRUE(hosted_.listen(port_));
  // The first retry comes 2 seconds after the failure.
  ASSERT_TRUE(run_until([&] { return current_uri() == hosted_url_ + "projects?tab=1"; },
                        std::chrono::seconds(10)));
  // Probes made while the port was closed never reached the server, so exactly one HEAD is logged.
  // The target itself is fetched under "/projects", which has its own log.
  EXPECT_EQ(hosted_.methods("/"), "HEAD ");
  ASSERT_TRUE(wait_for("document.title === 'projects'"));
  // The start page left no history entry behind.
  EXPECT_FALSE(webkit_web_view_can_go_back(web_view()));
}

TEST_F(StartPageTest, OpensHomeForATargetOnAnotherOrigin) {
  // The origin is up before the load, so the first probe succeeds and the choice of address is the
  // only thing tested.
  ASSERT_TRUE(hosted_.listen(port_));
  ASSERT_TRUE(load(start_page_url("https://elsewhere.example.test/")));
  ASSERT_TRUE(run_until([&] { return current_uri() == hosted_url_; }));
  ASSERT_TRUE(wait_for("document.title === 'hosted'"));
}

TEST_F(StartPageTest, WritesAHomeWithBackslashAndQuoteAsAValidScriptString) {
  // The home address now holds a raw backslash and a raw quote: ?q=a\b"c. Written into the page's
  // script without escaping, either would change or end the string literal.
  hosted_url_ = hosted_.origin() + "/?q=a\\b\"c";
  ASSERT_TRUE(hosted_.listen(port_));
  // Without a "to" parameter the page has to use the home address from its own script.
  ASSERT_TRUE(load("corvane-start://localhost/"));
  // Only the part before the special characters is compared, since the view may report those
  // percent-encoded. The decoded query is checked below.
  ASSERT_TRUE(run_until([&] { return current_uri().rfind(hosted_.origin() + "/?q=a", 0) == 0; }));
  ASSERT_TRUE(wait_for("document.title === 'hosted'"));
  EXPECT_EQ(eval("return decodeURIComponent(location.search);"), "?q=a\\b\"c");
}

TEST_F(StartPageTest, ReportsAFailedProbeThroughTheDiagnosticsScript) {
  // Scripts run at document start in the order they were added, so the stub must come first for
  // its invoke function and call list to exist when the diagnostics script runs.
  add_script(kInvokeStub, Frames::All);
  // The script constant ends inside an open call. The appended text supplies the settings object
  // as its argument and closes it.
  add_script(std::string(web::DIAGNOSTICS_SCRIPT) +
                 R"json({"origins":["corvane-start://localhost"]});)json",
             Frames::Top);
  ASSERT_TRUE(load(start_page_url(hosted_url_)));
  ASSERT_TRUE(wait_for_state("offline"));
  const auto records = eval(
      "return window.__calls.map((call) => [call.args.record.event, call.args.record.message]);");
  ASSERT_GE(records.size(), 2U);
  EXPECT_EQ(records[0][0], "page_started");
  // The failure is searched for instead of being read at a fixed index, because other records may
  // come between it and the first one.
  const auto failure = std::find_if(records.begin(), records.end(), [](const auto& record) {
    return record[0] == "network_failure";
  });
  ASSERT_NE(failure, records.end()) << records.dump();
  // The message is the probed address, a space and the error as JSON. Only the start is compared,
  // which leaves the wording of the error free to vary.
  EXPECT_EQ(std::string((*failure)[1]).rfind(hosted_url_ + " {\"name\":\"TypeError\"", 0), 0U)
      << (*failure)[1];
}

TEST_F(StartPageTest, RetriesNowOnClickAndIgnoresClicksWhileChecking) {
  ASSERT_TRUE(load(start_page_url(hosted_url_)));
  ASSERT_TRUE(wait_for_state("offline"));
  // Now the origin accepts the probe but never answers it.
  hosted_.route("/", Route{.body = "", .hold = true});
  ASSERT_TRUE(hosted_.listen(port_));
  eval("document.getElementById('retry').click();");
  ASSERT_TRUE(wait_for_state("checking"));
  // The offline surface stays up during a check that follows a failure. Only the button changes:
  // it is disabled and has a new text.
  EXPECT_EQ(surface(), nlohmann::json::parse(R"({"state": "checking", "mark": true,
    "status": false, "offline": true, "button": ["Trying again\u2026", true]})"));
  // Waits until the probe has reached the server, so that a count of 1 is a firm starting point
  // for the checks below.
  ASSERT_TRUE(run_until([&] { return hosted_.requests("/") == 1; }));
  // click() does nothing on a disabled button, so an event is also dispatched directly to reach
  // the page's listener. The bare name retry works because the browser exposes elements with an id
  // as globals.
  eval("document.getElementById('retry').click(); retry.dispatchEvent(new Event('click'));");
  eval("window.dispatchEvent(new Event('online'));");
  eval("document.dispatchEvent(new Event('visibilitychange'));");
  // Nothing signals that a request was not sent, so the loop runs for a while to let an unwanted
  // probe arrive before the count is checked.
  pump(std::chrono::milliseconds(300));
  EXPECT_EQ(hosted_.requests("/"), 1);
}

TEST_F(StartPageTest, RetriesWhenShownAgainOrBackOnlineWhileOffline) {
  hosted_.route("/", Route{.body = "", .hold = true});
  // The server's log is not cleared between rounds, so the expected count grows: 1 after the first
  // event, 2 after the second.
  int probes = 0;
  for (const char* event : {"document.dispatchEvent(new Event('visibilitychange'))",
                            "window.dispatchEvent(new Event('online'))"}) {
    ASSERT_TRUE(load(start_page_url(hosted_url_)));
    ASSERT_TRUE(wait_for_state("offline")) << event;
    // The dispatched event does not alter visibilityState. The page must already be visible for
    // the event to stand for being shown again.
    ASSERT_EQ(eval("return document.visibilityState;"), "visible");
    ASSERT_TRUE(hosted_.listen(port_));
    eval(std::string(event) + ";");
    ASSERT_TRUE(wait_for_state("checking")) << event;
    ++probes;
    ASSERT_TRUE(run_until([&] { return hosted_.requests("/") == probes; })) << event;
    // Closes the port so that the next round's first probe fails and the page goes offline again.
    hosted_.stop();
  }
}

// The probe has been answered and the hosted page is on its way: a page shown
// again in state "loading" must not probe anew.
TEST_F(StartPageTest, IgnoresShownAgainWhileLoading) {
  // Holding the target keeps the navigation pending, so the start page remains the current
  // document and can still be scripted.
  hosted_.route("/projects", Route{.body = "", .hold = true});
  ASSERT_TRUE(hosted_.listen(port_));
  ASSERT_TRUE(load(start_page_url(hosted_url_ + "projects")));
  ASSERT_TRUE(run_until([&] { return hosted_.requests("/projects") == 1; }));
  eval("document.dispatchEvent(new Event('visibilitychange'));");
  pump(std::chrono::milliseconds(300));
  // A second probe would have made this "HEAD HEAD ".
  EXPECT_EQ(hosted_.methods("/"), "HEAD ");
  EXPECT_EQ(surface()["state"], "loading");
  hosted_.stop();
}

TEST_F(StartPageTest, FirstSurfaceIsLoadingWithTheMark) {
  // An unanswered probe keeps the page in its first state for as long as the test needs to look at
  // it.
  hosted_.route("/", Route{.body = "", .hold = true});
  ASSERT_TRUE(hosted_.listen(port_));
  ASSERT_TRUE(load(start_page_url(hosted_url_)));
  EXPECT_EQ(surface(), nlohmann::json::parse(R"({"state": "loading", "mark": true,
    "status": true, "offline": false, "button": ["Try again", false]})"));
  // The size of the mark is taken from its laid-out box, so it covers the styles in effect as well
  // as the markup.
  const auto page = eval(R"js(
    const mark = document.querySelector('.startup-mark svg');
    const box = mark.getBoundingClientRect();
    return {
      title: document.title,
      text: document.querySelector('.startup-status span').textContent,
      name: document.querySelector('.startup-mark span').textContent,
      mark: [box.width, box.height],
      drag: document.querySelector('.titlebar').hasAttribute('data-sash-drag-region'),
    };
  )js");
  EXPECT_EQ(page, nlohmann::json::parse(R"({"title": "corvane", "text": "loading...",
    "name": "corvane", "mark": [34, 34], "drag": true})"));
}

TEST_F(StartPageTest, EnforcesItsContentSecurityPolicy) {
  // The probe is held so that the page does not navigate away while the violation is awaited.
  hosted_.route("/", Route{.body = "", .hold = true});
  ASSERT_TRUE(hosted_.listen(port_));
  ASSERT_TRUE(load(start_page_url(hosted_url_)));
  // The listener is in place before the image is added. The event arrives asynchronously, so the
  // script waits for a promise that the listener resolves.
  const auto violation = eval(R"js(
    const seen = new Promise((resolve) =>
      document.addEventListener('securitypolicyviolation', (event) => resolve(event.effectiveDirective), { once: true }));
    const image = document.createElement('img');
    image.src = 'https://elsewhere.example.test/x.png';
    document.body.append(image);
    return await seen;
  )js");
  // The effective directive names the kind of load that was blocked, and would be img-src even if
  // the policy covered images through default-src.
  EXPECT_EQ(violation, "img-src");
}

// One combination of system settings. The name becomes part of the test name and of the picture
// files, so it must be unique and hold only letters, digits and underscores.
struct Appearance {
  const char* name;
  bool dark;
  bool reduced_motion;
};

class StartPageAppearanceTest : public StartPageTest,
                                public testing::WithParamInterface<Appearance> {};

// Also writes a picture of each surface into the working directory, to look at.
TEST_P(StartPageAppearanceTest, FollowsTheSystemColoursAndMotionSetting) {
  const Appearance appearance = GetParam();
  // These settings belong to the whole process, not to this web view, which is why the test puts
  // them back further down.
  GtkSettings* settings = gtk_settings_get_default();
  g_object_set(settings, "gtk-application-prefer-dark-theme", appearance.dark,
               "gtk-enable-animations", !appearance.reduced_motion, nullptr);
  const std::string picture = std::string("start_page_") + appearance.name + "_";

  hosted_.route("/", Route{.body = "", .hold = true});
  ASSERT_TRUE(hosted_.listen(port_));
  ASSERT_TRUE(load(start_page_url(hosted_url_)));
  // All values are read in one go while the loading surface is displayed, so later loads and the
  // restored settings do not affect them.
  const auto looks = eval(R"js(
    const root = getComputedStyle(document.documentElement);
    const fill = getComputedStyle(document.querySelector('.startup-progress-fill'));
    return {
      dark: matchMedia('(prefers-color-scheme: dark)').matches,
      background: getComputedStyle(document.getElementById('application-startup')).backgroundColor,
      accent: root.getPropertyValue('--startup-accent').trim(),
      animation: fill.animationName,
      transform: fill.transform,
    };
  )js");
  EXPECT_TRUE(snapshot(picture + "loading.png"));

  // With the port closed, the new load ends offline. The held route is still in place, so after
  // listening again the click leaves the page in "checking" long enough for its picture.
  hosted_.stop();
  ASSERT_TRUE(load(start_page_url(hosted_url_)));
  ASSERT_TRUE(wait_for_state("offline"));
  EXPECT_TRUE(snapshot(picture + "offline.png"));
  ASSERT_TRUE(hosted_.listen(port_));
  eval("document.getElementById('retry').click();");
  ASSERT_TRUE(wait_for_state("checking"));
  EXPECT_TRUE(snapshot(picture + "checking.png"));

  g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, "gtk-enable-animations", TRUE,
               nullptr);
  EXPECT_EQ(looks["dark"], appearance.dark);
  EXPECT_EQ(looks["background"], appearance.dark ? "rgb(28, 31, 36)" : "rgb(250, 250, 250)");
  EXPECT_EQ(looks["accent"], appearance.dark ? "#61afef" : "#b8572d");
  if (appearance.reduced_motion) {
    EXPECT_EQ(looks["animation"], "none");
    // The last two numbers of the matrix are the translation: without animation the fill rests 38
    // pixels to the right.
    EXPECT_EQ(looks["transform"], "matrix(1, 0, 0, 1, 38, 0)");
  } else {
    EXPECT_EQ(looks["animation"], "startup-progress");
  }
}

// Covers both colour schemes with and without animation, and uses the names as test suffixes.
INSTANTIATE_TEST_SUITE_P(Appearances, StartPageAppearanceTest,
                         testing::Values(Appearance{"light", false, false},
                                         Appearance{"dark", true, false},
                                         Appearance{"light_still", false, true},
                                         Appearance{"dark_still", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvane::pages_test
