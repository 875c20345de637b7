/*
 * Runs whole app scenarios with live web views and checks how windows are built, navigated, opened
 * by pages, used from a worker thread and torn down. Handlers are set on a builder before build(),
 * and they append to static lists or counters. Waits registered with when() watch those lists, the
 * test server's request log or the app's window list, and their follow-up steps make the checks.
 * Pages signal progress by fetching marker paths, which the server's log then shows. A scenario
 * ends with pass(), except the one about closing the last window, where the process has to end by
 * itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/app.h"
#include "framework/main_thread.h"
#include "framework/native.h"
#include "framework/plugin.h"
#include "platform/log/log.h"
#include "tests/engine/support/app_scenario.h"
#include "tests/engine/support/test_server.h"

namespace sash::test {
namespace {

// Meant for addresses that are known to parse: the result is dereferenced without a test, so a
// malformed text has no error path here.
url::Url parsed(const std::string& text) {
  return *url::parse(text);
}

// Gives a check's message something to print in both cases, the JSON or the error, so callers need
// not test the result before building the text.
std::string text_of(const Result<nlohmann::json>& result) {
  return result ? result->dump() : "error: " + result.error().message;
}

// "main" on `page`, where scripts of the page's own origin open windows
// without a gesture.
WindowBuilder opening_without_gesture_from_its_origin(Scenario& scenario, const std::string& page) {
  WindowBuilder builder(scenario.app(), "main", WebviewUrl::external(parsed(page)));
  // An origin includes the host, so a page from localhost counts as foreign even when the same
  // server and port deliver it. The value is copied into the predicate because this local is gone
  // once the builder is returned.
  const url::Origin accepted = parsed(page).origin();
  builder.open_windows_without_gesture(
      [accepted](const url::Url& opener) { return opener.origin() == accepted; });
  return builder;
}

// Keeps every new-window request of `builder` in `requested` and grants only
// about:blank, as a hidden popup made from `popup`.
void opens_blank_popups_only(WindowBuilder& builder, App app, std::vector<std::string>& requested,
                             std::function<WindowBuilder(App, const url::Url&)> popup) {
  // The list is captured by reference, so it has to outlive the window that keeps this handler;
  // the callers pass static vectors. The popup factory is moved in and lives as long as the
  // handler.
  builder.on_new_window([app, &requested, popup = std::move(popup)](
                            const url::Url& target, const NewWindowFeatures& features) {
    // Noted before the decision, so denied requests are listed too. A popup factory can also rely
    // on the list already holding the current request.
    requested.emplace_back(target.href());
    if (target.href() != "about:blank") {
      return NewWindowResponse::deny();
    }
    // The related view ties the popup to its opener's web view, which WebKit requires of a view
    // handed back for window.open. Visibility is set here, after the factory, so a factory cannot
    // make the popup visible. A failed build, for example when the label is already in use, turns
    // into a denial.
    Result<Window> built = popup(app, target).related_view(features.opener).visible(false).build();
    return built ? NewWindowResponse::create(*built) : NewWindowResponse::deny();
  });
}

bool was_requested(const TestServer& server, const std::string& path) {
  // One list is held for the whole search, so that begin and end belong to the same vector even if
  // requests() returns a new one per call.
  const std::vector<std::string> paths = server.requests();
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// Navigations pass the handler first; false cancels them. Page loads report
// started and finished with the page's URL.
SASH_SCENARIO(Windows, NavigationHandlerCancelsAndPageLoadsAreReported) {
  // Static, so that the handlers and waits below can name the server without capturing it.
  static TestServer server;
  server.page("/", "<!doctype html><title>home</title>");
  server.page("/blocked", "<!doctype html><title>blocked</title>");
  server.page("/next", "<!doctype html><title>next</title>");
  run_scenario(AppBuilder(), test_context(server.url("/")), [](Scenario& scenario) {
    static std::vector<std::string> asked;
    static std::vector<std::string> loads;
    WindowBuilder builder(scenario.app(), "main", WebviewUrl::external(parsed(server.url("/"))));
    builder.on_navigation([](const url::Url& target) {
      asked.emplace_back(target.path());
      // The path was noted before this answer, so a cancelled navigation still appears in asked.
      // It must leave no trace in loads.
      return target.path() != "/blocked";
    });
    builder.on_page_load([](const Window&, const url::Url& page, PageLoadEvent event) {
      loads.push_back((event == PageLoadEvent::Started ? "started " : "finished ") +
                      std::string(page.path()));
    });
    Result<Window> window = builder.build();
    scenario.check(window.has_value(), "built");
    // The first page adds two entries, "started /" and "finished /". Waiting for both keeps the
    // next navigation from interrupting the first load.
    scenario.when([] { return loads.size() == 2; },
                  [&scenario, window = *window] {
                    (void)window.eval("location.href = '/blocked';");
                    // A cancelled navigation reports no load that could be waited for, so a fixed
                    // pause gives an unwanted one time to show up. It also keeps the assignment of
                    // /next from replacing /blocked before the handler was asked about it.
                    scenario.after(std::chrono::milliseconds(300), [&scenario, window] {
                      // Page-initiated, so the view's own URI still names the old page when the
                      // load starts.
                      (void)window.eval("location.href = '/next';");
                      // Two entries for / and two for /next make four. Had /blocked started
                      // loading during the pause, it would take the third place and the comparison
                      // would fail.
                      scenario.when(
                          [] { return loads.size() == 4; },
                          [&scenario] {
                            const std::vector<std::string> want_loads = {
                                "started /", "finished /", "started /next", "finished /next"};
                            scenario.check(loads == want_loads, "page loads");
                            const std::vector<std::string> want_asked = {"/", "/blocked", "/next"};
                            scenario.check(asked == want_asked, "navigations asked");
                            for (const std::string& path : server.requests()) {
                              scenario.check(path != "/blocked",
                                             "the cancelled page was not fetched");
                            }
                            scenario.pass();
                          });
                    });
                  });
  });
}

// A page's window.open: create hands the engine a hidden related web view of
// our own; deny gives the page no window.
SASH_SCENARIO(Windows, NewWindowRequestsCreateOrDeny) {
  static TestServer server;
  server.page("/", "<!doctype html><title>opener</title>");
  server.page("/allowed", "<!doctype html><title>allowed</title>");
  run_scenario(AppBuilder(), test_context(server.url("/")), [](Scenario& scenario) {
    static std::vector<std::string> requested;
    WindowBuilder builder(scenario.app(), "main", WebviewUrl::external(parsed(server.url("/"))));
    // The handler stays with the window after this lambda has returned, so it holds its own copy
    // of App instead of a reference to a local.
    App app = scenario.app();
    builder.on_new_window([app](const url::Url& target, const NewWindowFeatures& features) {
      requested.emplace_back(target.href());
      // With allow() the handler builds nothing itself and the framework supplies the window. The
      // about:blank branch further down builds its own popup instead, and other targets are
      // denied.
      if (target.path() == "/allowed") {
        return NewWindowResponse::allow();
      }
      if (target.href() != "about:blank") {
        return NewWindowResponse::deny();
      }
      WindowBuilder popup(app, "popup", WebviewUrl::external(target));
      popup.related_view(features.opener).visible(false).focused(false).skip_taskbar(true);
      // The script has to be registered before build() to be in place for the popup's first
      // document. The later evaluation reads popupScript back from the popup itself.
      popup.initialization_script_for_main_only("window.popupScript = 'ran';");
      Result<Window> built = popup.build();
      return built ? NewWindowResponse::create(*built) : NewWindowResponse::deny();
    });
    build_and_wait(scenario, builder, [&scenario](Window window) {
      // The opener writes the title right after window.open returns, in the same script. That
      // works only if the returned handle already leads to the document of the popup's view. The
      // second address needs no listening server, because the handler denies it before anything is
      // loaded.
      evaluate(
          window,
          "const popup = window.open('about:blank'); popup.document.title = 'written by opener';"
          "const denied = window.open('http://127.0.0.1:9/elsewhere');"
          "return {popup: popup !== null, denied: denied === null};",
          [&scenario](Result<nlohmann::json> result) {
            scenario.check(result && *result == nlohmann::json{{"popup", true}, {"denied", true}},
                           "window.open answers: " + text_of(result));
            // Looked up by label instead of being passed out of the handler, which shows that a
            // window built during a new-window request is registered with the app like others.
            std::optional<Window> popup = scenario.app().window("popup");
            scenario.check(popup.has_value(), "the popup is one of the app's windows");
            GtkWindow* native = native_window(*popup);
            scenario.check(!gtk_widget_get_visible(GTK_WIDGET(native)), "the popup stays hidden");
            scenario.check(gtk_window_get_skip_taskbar_hint(native), "not in the taskbar");
            // Evaluated in the popup's own view. If window.open had returned some other page, the
            // title written by the opener would not be found here.
            evaluate(*popup, "return [document.title, window.popupScript];",
                     [&scenario](Result<nlohmann::json> title) {
                       scenario.check(
                           title && *title == nlohmann::json{"written by opener", "ran"},
                           "the opener reaches the popup's page, which ran its script: " +
                               text_of(title));
                       // Compared before /allowed is opened, because that request goes through the
                       // same handler and would add a third entry.
                       const std::vector<std::string> want = {"about:blank",
                                                              "http://127.0.0.1:9/elsewhere"};
                       scenario.check(requested == want, "new-window requests");
                       // Allowed: the framework opens the page in a window of its own.
                       (void)scenario.app().window("main")->eval("window.open('/allowed');");
                       scenario.when(
                           [&scenario] {
                             // The framework's window has a label made from the opener's label and
                             // a number. Until the window exists, page holds an error and the
                             // condition is false. Comparing the address as well keeps the wait
                             // going while the new window has yet to take on its target.
                             std::optional<Window> opened = scenario.app().window("main-opened-1");
                             Result<url::Url> page = opened ? opened->url() : fail("none");
                             return page && page->href() == server.url("/allowed");
                           },
                           [&scenario] { scenario.pass(); });
                     });
          });
    });
  });
}

// Scripts of the accepted pages open windows without a gesture: requests
// after an await reach the handler, window.open('') as about:blank. A frame of
// another origin that names itself as referrer is refused, and so is a page
// that the predicate does not accept.
SASH_SCENARIO(Windows, ScriptsOpenWindowsWithoutAGestureOnlyFromAcceptedPages) {
  static TestServer server;
  const std::string other = "http://localhost:" + std::to_string(server.port());
  // Builds a script that opens windows after two awaits, well away from any user gesture. The text
  // in opens becomes the elements of an array, so two calls separated by a comma end up in
  // window.opened[0] and window.opened[1]. The done path is fetched after the array has been
  // evaluated, so its presence in the server's log means that those calls have returned.
  const auto opener = [](const std::string& opens, const std::string& done) {
    return "<script>addEventListener('load', async () => {"
           "  await fetch('/ping');"
           "  await new Promise((resolve) => setTimeout(resolve, 50));"
           "  window.opened = [" +
           opens +
           "];"
           "  await fetch('" +
           done + "');});</script>";
  };
  server.page("/", "<!doctype html><title>opener</title><iframe src=\"" + other +
                       "/frame\"></iframe>" +
                       opener("window.open('/from-top'), window.open('')", "/top-done"));
  // The frame is served from the other origin but opens an address on the accepted one. A check
  // that looked at the target instead of the opener would let this request through.
  server.page("/frame",
              "<!doctype html>" +
                  opener("window.open('" + server.url("/from-frame") + "')", "/frame-done"));
  server.page("/foreign", "<!doctype html>" + opener("window.open('/from-foreign'), window.open()",
                                                     "/foreign-done"));
  run_scenario(AppBuilder(), test_context(server.url("/")), [other](Scenario& scenario) {
    static std::vector<std::string> requested;
    WindowBuilder builder = opening_without_gesture_from_its_origin(scenario, server.url("/"));
    opens_blank_popups_only(builder, scenario.app(), requested,
                            [](App app, const url::Url& target) {
                              return WindowBuilder(app, "popup", WebviewUrl::external(target));
                            });
    scenario.check(builder.build().has_value(), "built");
    const auto asked = [](const std::string& path) { return was_requested(server, path); };
    // The request for /from-top reaches the handler and is denied there, while the empty address
    // arrives as about:blank. A request let through from the frame would add a third entry.
    const std::vector<std::string> want = {server.url("/from-top"), "about:blank"};
    // The top page and the frame run independently, so both markers are needed before the list can
    // be taken as complete.
    scenario.when([asked] { return asked("/top-done") && asked("/frame-done"); },
                  [&scenario, want, other, asked] {
                    scenario.check(requested == want, "new-window requests");
                    // Index 1 is the blank window that was granted; index 0 belongs to /from-top,
                    // which was denied. A null handle makes the script return false, which fails
                    // the string comparison.
                    evaluate(*scenario.app().window("main"),
                             "return window.opened[1] !== null && window.opened[1].location.href;",
                             [&scenario](Result<nlohmann::json> result) {
                               scenario.check(result && *result == "about:blank",
                                              "a live handle on about:blank: " + text_of(result));
                             });
                    (void)scenario.app().window("main")->navigate(parsed(other + "/foreign"));
                    // The predicate was bound to the first page's origin when the window was
                    // built. After the move to the other host, the top page of the same window
                    // therefore no longer matches it.
                    scenario.when([asked] { return asked("/foreign-done"); },
                                  [&scenario, want] {
                                    // Still the two entries from before: neither of the foreign
                                    // page's calls may have reached the handler, not even the one
                                    // without an address.
                                    scenario.check(requested == want,
                                                   "no request from a page not accepted");
                                    scenario.pass();
                                  });
                  });
  });
}

// Without a gesture, about:blank is the only window a request with no
// referrer gets, and that window leaves about: only for a request from an
// accepted page. The accepted top page opens one and sends it on; a frame of
// another origin gets no mailto: and no noreferrer window, and the blank
// window it sends on is refused and closed.
SASH_SCENARIO(Windows, WindowsOpenedWithoutAGestureMoveOnlyForAcceptedPages) {
  static TestServer server;
  const std::string other = "http://localhost:" + std::to_string(server.port());
  // Here the body is a run of statements, and the done path is fetched after the last of them. An
  // exception in the body would skip that fetch, and the wait for the marker would not be met.
  const auto after_an_await = [](const std::string& body, const std::string& done) {
    return "<script>addEventListener('load', async () => {"
           "  await fetch('/ping');"
           "  await new Promise((resolve) => setTimeout(resolve, 50));" +
           body + "  await fetch('" + done + "');});</script>";
  };
  server.page("/",
              "<!doctype html><title>opener</title><iframe src=\"" + other + "/frame\"></iframe>" +
                  after_an_await("window.open('').location.href = '/top-target';", "/top-done"));
  // The first two calls ignore their results, so null is harmless there. The last one uses its
  // result at once: even the frame has to be given a blank window, or the property access would
  // throw and /frame-done would not be fetched.
  server.page("/frame",
              "<!doctype html>" + after_an_await("window.open('mailto:someone@example.test');"
                                                 "window.open('" +
                                                     server.url("/no-referrer") +
                                                     "', '_blank', 'noreferrer');"
                                                     "window.open('').location.href = '" +
                                                     server.url("/frame-target") + "';",
                                                 "/frame-done"));
  run_scenario(AppBuilder(), test_context(server.url("/")), [](Scenario& scenario) {
    static std::vector<std::string> requested;
    static std::vector<std::string> followed;
    WindowBuilder builder = opening_without_gesture_from_its_origin(scenario, server.url("/"));
    opens_blank_popups_only(builder, scenario.app(), requested,
                            [](App app, const url::Url& target) {
                              // The handler has already listed the current request, so the first
                              // popup becomes popup-1 and the second popup-2. With one fixed label
                              // the second build would be refused while the first window still
                              // exists.
                              return WindowBuilder(app, "popup-" + std::to_string(requested.size()),
                                                   WebviewUrl::external(target))
                                  .on_navigation([](const url::Url& address) {
                                    // Addresses outside about: are noted and then refused, so
                                    // followed lists the moves that reached this handler while the
                                    // popups themselves load nothing further.
                                    if (address.scheme() != "about") {
                                      followed.emplace_back(address.href());
                                    }
                                    return address.scheme() == "about";
                                  });
                            });
    scenario.check(builder.build().has_value(), "built");
    const auto asked = [](const std::string& path) { return was_requested(server, path); };
    // The markers show that the scripts have ended, but the move of one popup and the closing of
    // the other may come later. Main and two popups make three windows, and closing the frame's
    // popup brings the count to 2. The alternative followed.size() > 1 ends the wait when a second
    // move gets through, so the checks below report it instead of the wait going on.
    const auto settled = [&scenario, asked] {
      return asked("/top-done") && asked("/frame-done") && requested.size() >= 2 &&
             !followed.empty() && (scenario.app().windows().size() == 2 || followed.size() > 1);
    };
    scenario.when(settled, [&scenario] {
      // Both pages contribute the same text, so it does not matter which of them asked first.
      scenario.check(requested == std::vector<std::string>{"about:blank", "about:blank"},
                     "only the blank windows reached the handler");
      scenario.check(followed == std::vector<std::string>{server.url("/top-target")},
                     "only the top page's window moved on");
      // The two that remain are main and the popup of the accepted top page.
      scenario.check(scenario.app().windows().size() == 2, "the frame's window was closed");
      scenario.pass();
    });
  });
}

// A page may close the window it opened, even before the window is shown.
SASH_SCENARIO(Windows, AnOpenerClosesItsPopup) {
  static TestServer server;
  server.page("/", "<!doctype html><title>opener</title>");
  run_scenario(AppBuilder(), test_context(server.url("/")), [](Scenario& scenario) {
    WindowBuilder builder(scenario.app(), "main", WebviewUrl::external(parsed(server.url("/"))));
    // Copied into the handler, which is kept after this function has returned and its locals are
    // gone.
    App app = scenario.app();
    builder.on_new_window([app](const url::Url& target, const NewWindowFeatures& features) {
      Result<Window> built = WindowBuilder(app, "popup", WebviewUrl::external(target))
                                 .related_view(features.opener)
                                 .visible(false)
                                 .build();
      return built ? NewWindowResponse::create(*built) : NewWindowResponse::deny();
    });
    build_and_wait(scenario, builder, [&scenario](Window window) {
      (void)window.eval("window.open('about:blank').close();");
      scenario.when([&scenario] { return !scenario.app().window("popup").has_value(); },
                    [&scenario] { scenario.pass(); });
    });
  });
}

// Web views keep their data under the XDG data directory of the app's identifier.
SASH_SCENARIO(Windows, PageDataPersistsUnderTheAppsDataDirectory) {
  static TestServer server;
  // Max-Age turns the cookie into a persistent one. A session cookie would not be written to disk,
  // and the file awaited below would not show that data is kept.
  server.route("/", UriSchemeResponse{200,
                                      {{"Content-Type", "text/html"},
                                       {"Set-Cookie", "kept=1; Max-Age=3600; Path=/"}},
                                      "<!doctype html><script>localStorage.kept = '1';</script>"});
  run_scenario(AppBuilder(), test_context(server.url("/")), [](Scenario& scenario) {
    // The identifier is a directory name below the user data directory: for an identifier demo the
    // cookie file is demo/cookies.sqlite under that directory.
    const std::string dir = std::string(g_get_user_data_dir()) + "/" +
                            scenario.app().context().configuration.identifier;
    build_and_wait(
        scenario,
        WindowBuilder(scenario.app(), "main", WebviewUrl::external(parsed(server.url("/")))),
        [&scenario, dir](Window) {
          // The database may be written some time after the page has loaded, so the file is
          // awaited instead of being looked for once.
          scenario.when(
              [dir] {
                return g_file_test((dir + "/cookies.sqlite").c_str(), G_FILE_TEST_IS_REGULAR);
              },
              [&scenario] { scenario.pass(); });
        });
  });
}

// Main-frame scripts run before the page's own and never in frames; the
// others run in every frame.
SASH_SCENARIO(Windows, InitializationScriptsRespectFrames) {
  static TestServer server;
  // The inline script stores what it finds at its first run. Reading mainOnly later would show
  // that the initialization script ran, but not that it ran before the page's own.
  server.page("/",
              "<!doctype html><script>window.seenAtStart = window.mainOnly === true;</script>"
              "<iframe src='/frame'></iframe>");
  server.page("/frame", "<!doctype html><p>frame</p>");
  run_scenario(AppBuilder(), test_context(server.url("/")), [](Scenario& scenario) {
    WindowBuilder builder(scenario.app(), "main", WebviewUrl::external(parsed(server.url("/"))));
    builder.initialization_script_for_main_only("window.mainOnly = true;");
    builder.initialization_script("window.everywhere = true;");
    build_and_wait(scenario, builder, [&scenario](Window window) {
      // The frame comes from the same origin, which is why the top page may read its globals. The
      // comparisons with true turn an undefined value into false; otherwise the key would be
      // missing from the JSON and the expected object could not match.
      evaluate(window,
               "const frame = frames[0];"
               "return {start: window.seenAtStart, top: window.mainOnly === true,"
               "        frameMain: frame.mainOnly === true, frameAll: frame.everywhere === true};",
               [&scenario](Result<nlohmann::json> result) {
                 const nlohmann::json want = {
                     {"start", true}, {"top", true}, {"frameMain", false}, {"frameAll", true}};
                 scenario.check(result && *result == want, "scripts: " + text_of(result));
                 scenario.pass();
               });
    });
  });
}

// Every window operation from a worker thread, marshalled to the main loop.
SASH_SCENARIO(Windows, OperationsFromAWorkerThread) {
  static TestServer server;
  server.page("/", "<!doctype html><title>one</title>");
  server.page("/two", "<!doctype html><title>two</title>");
  run_scenario(AppBuilder(), test_context(server.url("/")), [](Scenario& scenario) {
    // Increased by the page-load handler and read by the worker, hence atomic.
    static std::atomic<int> loads{0};
    scenario.app().spawn([&scenario] {
      WindowBuilder builder(scenario.app(), "worker-built",
                            WebviewUrl::external(parsed(server.url("/"))));
      // Developer tools have to be enabled here for the open and close steps below; without this
      // setting open_devtools() is refused, as the next test shows.
      builder.title("from a worker").inner_size(640, 480).devtools(true);
      builder.on_page_load([](const Window&, const url::Url&, PageLoadEvent event) {
        if (event == PageLoadEvent::Finished) {
          loads.fetch_add(1);
        }
      });
      Result<Window> window = builder.build();
      scenario.check(window.has_value(), "built from a worker");
      // The builder is used again with its label unchanged, while the first window still exists.
      scenario.check(!builder.build().has_value(), "a second window with the label is refused");
      // Blocking like this is possible because the main loop runs on another thread. The same loop
      // on the main thread would hold up the very load it waits for.
      while (loads.load() < 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      Result<url::Url> first = window->url();
      scenario.check(first && first->href() == server.url("/"), "url from a worker");
      scenario.check(window->eval("document.title = 'changed';").has_value(), "eval");
      scenario.check(window->navigate(parsed(server.url("/two"))).has_value(), "navigate");
      // A successful navigate() does not mean that the page has loaded. The first page brought the
      // counter to 1, so 2 means that the second page has finished and the address can be
      // compared.
      while (loads.load() < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      Result<url::Url> second = window->url();
      scenario.check(second && second->href() == server.url("/two"), "url after navigate");
      // Checks that the query gets an answer from a worker, not what it is: whether the window has
      // focus depends on the desktop.
      scenario.check(window->is_focused().has_value(), "focus query answers");
      scenario.check(window->open_devtools().has_value(), "devtools open");
      // The fallback here is false and two checks further on it is true, so a query that fails
      // counts as a failed check in both places.
      scenario.check(window->is_devtools_open().value_or(false), "devtools are open");
      scenario.check(window->close_devtools().has_value(), "devtools close");
      scenario.check(!window->is_devtools_open().value_or(true), "devtools are closed");
      scenario.check(window->show().has_value() && window->set_focus().has_value(), "show, focus");
      scenario.check(scenario.app().windows().contains("worker-built"), "listed by label");
      scenario.check(window->destroy().has_value(), "destroy");
      scenario.check(!scenario.app().window("worker-built").has_value(), "gone from the list");
      // The handle outlives its window. Calls through it have to come back as errors, because a
      // worker can still hold one after the window is gone.
      scenario.check(!window->url().has_value() && !window->eval("1").has_value(),
                     "operations on a destroyed window fail");
      scenario.pass();
    });
  });
}

TEST(Windows, DevtoolsCanOnlyOpenWhereEnabled) {
  // The scenario runs in a child process, and the parent looks at nothing but its exit status,
  // with no pattern required of its error output.
  EXPECT_EXIT(
      {
        run_scenario(AppBuilder(), test_context("http://127.0.0.1:9/"), [](Scenario& scenario) {
          // This builder leaves the devtools setting alone, so the test covers the default.
          Result<Window> window =
              WindowBuilder(scenario.app(), "main", WebviewUrl::external(parsed("about:blank")))
                  .build();
          scenario.check(window && !window->open_devtools().has_value(), "refused");
          scenario.pass();
        });
      },
      ::testing::ExitedWithCode(0), "");
}

// Closing the last window ends the loop: close requested, destroyed, exit
// requested, exit; the process ends with status 0 without any pass().
class EventLog : public Plugin {
 public:
  std::string name() const override { return "event-log"; }
  void on_window_created(Window& window) override {
    // Visibility is read inside the callback, so the entry records the state at that moment. The
    // expected "unshown" means that plugins get to see a window before it appears on screen.
    events.push_back(
        "created " + window.label() +
        (gtk_widget_get_visible(GTK_WIDGET(native_window(window))) ? " shown" : " unshown"));
  }
  void on_window_event(Window& window, const WindowEvent& event) override {
    if (event.kind == WindowEvent::Kind::CloseRequested) {
      events.push_back("close-requested " + window.label());
    }
    if (event.kind == WindowEvent::Kind::Destroyed) {
      events.push_back("destroyed " + window.label());
    }
  }
  void on_run_event(App& app, const RunEvent& event) override {
    if (event.kind == RunEvent::Kind::ExitRequested) {
      events.push_back("exit-requested");
    }
    if (event.kind == RunEvent::Kind::Exit) {
      // The number of windows is part of the entry, so the comparison also proves that the list
      // was empty by the time Exit arrived.
      events.push_back("exit windows=" + std::to_string(app.windows().size()));
      std::string all;
      for (const std::string& e : events) {
        all += e + ";";
      }
      // Compared at Exit, the last event of the sequence. One string covers order, repeats and
      // omissions alike: a second destroyed entry would fail just as a missing one does. On a
      // match nothing happens, and the run ends with its own status.
      if (all !=
          "created main unshown;close-requested main;destroyed main;exit-requested;exit "
          "windows=0;") {
        // stderr is unbuffered, so the text gets out even though _Exit skips the usual flushing of
        // streams.
        std::fprintf(stderr, "events: %s\n", all.c_str());
        std::_Exit(1);
      }
    }
  }
  // Entries in order of arrival, joined with semicolons at Exit.
  std::vector<std::string> events;
};

SASH_SCENARIO(Windows, ClosingTheLastWindowEndsTheRun) {
  AppBuilder builder;
  builder.plugin(std::make_shared<EventLog>());
  run_scenario(std::move(builder), test_context("http://127.0.0.1:9/"), [](Scenario& scenario) {
    Result<Window> window =
        WindowBuilder(scenario.app(), "main", WebviewUrl::external(parsed("about:blank"))).build();
    scenario.check(window.has_value(), "built");
    // Asks for the close as the window's close button would, so close-requested has its turn
    // before the window is destroyed. GTK ignores this call for a window that is not yet realized,
    // and the pause gives the window time to get there.
    scenario.after(std::chrono::milliseconds(100),
                   [window = *window] { gtk_window_close(native_window(window)); });
  });
}

// A web process that goes away is replaced: the view reloads and says so.
class Records : public platform::log::Logger {
 public:
  // Accepts records of any level and target; the test filters afterwards by looking for one exact
  // line.
  bool enabled(const platform::log::Metadata&) const override { return true; }
  void log(const platform::log::Record& record) override {
    // Records may be logged on one thread while has() searches on another, so both take the lock.
    std::lock_guard lock(mutex);
    // Level, target and message are joined by single spaces. A line passed to has() must follow
    // this layout exactly, as whole lines are compared.
    lines.push_back(std::string(platform::log::level_name(record.level)) + " " +
                    std::string(record.target) + " " + std::string(record.message));
  }
  void flush() override {}
  bool has(const std::string& line) {
    std::lock_guard lock(mutex);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

SASH_SCENARIO(Windows, KilledWebProcessReloadsTheView) {
  // Static, so that the logger is still there for records written after this function's own scope
  // has ended.
  static Records records;
  (void)platform::log::set_logger(records);
  // The global level is a separate gate from enabled(). It is opened fully so that an info record
  // gets as far as the logger.
  platform::log::set_max_level(platform::log::LevelFilter::Trace);
  static TestServer server;
  server.page("/", "<!doctype html><title>crash me</title>");
  run_scenario(AppBuilder(), test_context(server.url("/")), [](Scenario& scenario) {
    static std::atomic<int> finished{0};
    WindowBuilder builder(scenario.app(), "main", WebviewUrl::external(parsed(server.url("/"))));
    builder.on_page_load([](const Window& window, const url::Url&, PageLoadEvent event) {
      // fetch_add returns the count before the increase, so the condition holds for the first
      // finished load and no other. Ending the process after each load would kill the reloaded
      // page too, and the view would reload over and over. Started events do not reach the
      // counter, because the first operand stops them.
      if (event == PageLoadEvent::Finished && finished.fetch_add(1) == 0) {
        webkit_web_view_terminate_web_process(native_webview(window));
      }
    });
    scenario.check(builder.build().has_value(), "built");
    // The first finished load is the one that triggers the kill, so a count of 2 means that the
    // page came back without any navigation by the test.
    scenario.when(
        [] { return finished.load() >= 2; },
        [&scenario] {
          // The level name is taken from the same function that the logger uses, so the check does
          // not depend on its spelling.
          scenario.check(
              records.has(std::string(platform::log::level_name(platform::log::Level::Info)) +
                          " sash::webview webview reloaded"),
              "the reload is logged at info level under sash::webview");
          scenario.pass();
        });
  });
}

// A worker may hold a window's last handle: by then the window's toolkit
// objects have been released on the main thread, never with the handle.
SASH_SCENARIO(Windows, AWorkerDroppingTheLastHandleReleasesNoToolkitObject) {
  run_scenario(AppBuilder(), test_context("http://127.0.0.1:9/"), [](Scenario& scenario) {
    // Both counters are atomic because the release callback runs on whichever thread drops an
    // object's last reference, and that thread is what the test wants to find out.
    static std::atomic<int> released{0};
    static std::atomic<int> released_elsewhere{0};
    static int watched = 0;
    auto blank = [&scenario](const char* label) {
      return WindowBuilder(scenario.app(), label, WebviewUrl::external(parsed("about:blank")))
          .build();
    };
    // A second window keeps the run alive. With the last window gone the app would exit before the
    // checks are made.
    Result<Window> keep_running = blank("keep");
    Result<Window> window = blank("dropped");
    scenario.check(keep_running && window, "built");
    // The window's accelerator groups serve as the watched toolkit objects. They are counted here,
    // before the worker starts, so watched no longer changes when the wait reads it.
    for (GSList* group = gtk_accel_groups_from_object(G_OBJECT(native_window(*window)));
         group != nullptr; group = group->next) {
      ++watched;
      // A weak reference does not keep the group alive. It calls back when the group is disposed
      // of, on the thread doing so, and on_main_thread() can therefore tell where the release took
      // place.
      g_object_weak_ref(
          G_OBJECT(group->data),
          [](gpointer, GObject*) {
            // Counted before released, on which the wait depends: once released reaches the total,
            // each release off the main thread has already been added.
            released_elsewhere.fetch_add(on_main_thread() ? 0 : 1);
            released.fetch_add(1);
          },
          nullptr);
    }
    // With nothing watched, 0 releases would equal 0 objects and the wait below would be met at
    // once without proving anything.
    scenario.check(watched > 0, "the window has an accelerator group");
    // The handle is moved out of window, which leaves the worker's lambda as its holder. The
    // lambda is mutable because last is moved from again at the end, where the inner block
    // destroys it on the worker.
    scenario.app().spawn([&scenario, last = std::move(*window)]() mutable {
      scenario.check(last.destroy().has_value(), "destroyed from a worker");
      // The main thread finishes with the window before the handle goes.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      { Window dropped = std::move(last); }
    });
    // Equality means that each watched group has been released exactly once. Where that happened
    // is checked separately, so a release on the wrong thread ends in a failed check with its own
    // message.
    scenario.when([] { return released.load() == watched; },
                  [&scenario] {
                    scenario.check(released_elsewhere.load() == 0,
                                   "a toolkit object was released off the main thread");
                    scenario.pass();
                  });
  });
}

}  // namespace
}  // namespace sash::test
