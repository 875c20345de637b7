/*
 * Tests menu actions, navigation, diagnostics and popups from end to end, each test as a list of
 * steps played against a running app in a child process. Small factories build the steps, which
 * act on windows or wait for a window state, a page title, a log record or an address given to the
 * browser. Scripts report through the document title: an eval step sets it and a later title_is
 * reads it. The log and the browser's list grow over the whole scenario, so a count in a late step
 * includes what earlier steps caused.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/semver/semver.h"
#include "src/external_windows/popup_policy.h"
#include "src/main/desktop_config.h"
#include "src/main/main_window.h"
#include "src/main/menu_event.h"
#include "src/main/setup.h"
#include "tests/engine/shell/shell_scenario.h"

namespace corvane::engine_test {
namespace {

using nlohmann::json;

constexpr const char* kStartPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>start</title></head>"
    "<body><p>test start page</p></body></html>";

// Wraps a function without a result into a step that holds at its first poll, so it runs once. The
// step cannot answer false; a failure inside has to go through require or fail.
Step action(std::string what, std::function<void(sash::App&)> run) {
  return {std::move(what), [run = std::move(run)](sash::App& app) {
            run(app);
            return true;
          }};
}

// The function may be called many times, about every 20 ms, until it answers true, so whatever it
// does must bear repeating.
Step wait(std::string what, std::function<bool(sash::App&)> done) {
  return {std::move(what), std::move(done)};
}

// Holds for `duration` after it is first polled.
Step pause(std::chrono::milliseconds duration) {
  // The end time sits behind a shared pointer because steps are copied out of initializer lists,
  // and the copies must agree on it. It stays empty until the first poll, so time spent in earlier
  // steps does not count.
  auto until = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
  return {"pause", [until, duration](sash::App&) {
            if (!*until) {
              *until = std::chrono::steady_clock::now() + duration;
            }
            return std::chrono::steady_clock::now() >= **until;
          }};
}

// Looks through the whole log, so it holds at once if the window has already finished loading a
// page of that surface.
Step loaded(const std::string& window, const std::string& surface) {
  return wait(window + " finished loading a " + surface + " page", [=](sash::App&) {
    return logged([&](const json& r) {
      // msg is compared first for a reason: menu records have a null context, and indexing a null
      // const json value throws.
      return r["msg"] == "page_load_finished" && r["context"]["window"] == window &&
             r["context"]["surface"] == surface;
    });
  });
}

// Fails at once if the window is not open, so a step that waits for the window belongs before it.
// The script's result is not read here; a script that has one writes it to the title.
Step eval(const std::string& label, std::string script) {
  return action("eval in " + label + ": " + script, [=](sash::App& app) {
    auto window = app.window(label);
    require(window && window->eval(script).has_value(), "eval in " + label);
  });
}

// Compares the full title. A window without a web view gives an empty optional, which equals no
// string, so the step goes on waiting.
Step title_is(const std::string& label, std::string title) {
  return wait(label + " titled " + title, [=](sash::App& app) {
    auto window = app.window(label);
    return window && page_title(*window) == title;
  });
}

// Calls the menu handler directly with the id and does not look at the focus, unlike menu_in.
Step menu(std::string id) {
  return action("menu " + id,
                [id](sash::App& app) { handle_menu_event(app, sash::MenuEvent{id}); });
}

// The menu activation once `label` has the input focus. Other tests on the
// same display may take the focus away, so each activation takes it back.
Step menu_in(const std::string& label, std::string id) {
  // A wait that ends in an action: polls without focus only ask for it, and the one poll that
  // finds the focus fires the menu event and holds.
  return wait("menu " + id + " in focused " + label, [=](sash::App& app) {
    auto window = app.window(label);
    require(window.has_value(), label + " is open");
    // Comparing with true treats a failed focus query like a missing focus. The request is not
    // trusted to work at once; the next poll looks again.
    if (window->is_focused() != true) {
      (void)window->set_focus();
      return false;
    }
    // Fired in the same poll that saw the focus, so no other step comes between the check and the
    // activation.
    handle_menu_event(app, sash::MenuEvent{id});
    return true;
  });
}

Step exists(const std::string& label) {
  return wait(label + " is open", [=](sash::App& app) { return app.window(label).has_value(); });
}

// Also holds for a label that was never open, so an exists or loaded step for the same window
// should come first.
Step gone(const std::string& label) {
  return wait(label + " is gone", [=](sash::App& app) { return !app.window(label).has_value(); });
}

// A missing window or an unreadable address counts as not yet, so this can follow a navigation
// directly.
Step url_starts_with(const std::string& label, std::string prefix) {
  return wait(label + " shows " + prefix, [=](sash::App& app) {
    auto window = app.window(label);
    if (!window) {
      return false;
    }
    auto url = window->url();
    return url && url->href().starts_with(prefix);
  });
}

// Does not wait for the page: the address must parse and the window must accept it now, or the
// scenario fails. Follow it with url_starts_with or loaded to see the result.
Step navigate(const std::string& label, const std::string& target) {
  return action("navigate " + label + " to " + target, [=](sash::App& app) {
    auto url = url::parse(target);
    auto window = app.window(label);
    require(url && window && window->navigate(*url).has_value(), "navigate " + label);
  });
}

// The scenario's child re-executes this test instead of forking the
// threaded test process.
void expect_scenario(ShellScenario scenario) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Needs a normal exit with status 0, so a child killed by a signal fails the test as well.
  EXPECT_EXIT(run_shell_scenario(std::move(scenario)), ::testing::ExitedWithCode(0), "");
}

// The zoom steps cover a step up, a limit and a reset: one zoom-in gives 1.1, and six zoom-outs
// from 1 end at 0.5, where steps of 0.1 without a limit would reach 0.4. The id Zoom-In leaves the
// zoom at 1, so ids are case-sensitive, yet the activation is still logged.
TEST(ShellMenu, ActionsReachTheFocusedWindow) {
  // Both reload and home are expected to bring a window on about:blank back to the start page.
  // Only the prefix is compared, since the value after to= is not the point here.
  const std::string start_prefix = std::string(START_PAGE_URL) + "?to=";
  expect_scenario({
      .start_page_html = kStartPage,
      .steps =
          {
              loaded("main", "start"),
              menu_in("main", "zoom-in"),
              eval("main", "document.title = 'zoom:' + document.documentElement.style.zoom"),
              title_is("main", "zoom:1.1"),
              menu_in("main", "zoom-reset"),
              menu_in("main", "zoom-out"),
              menu_in("main", "zoom-out"),
              menu_in("main", "zoom-out"),
              menu_in("main", "zoom-out"),
              menu_in("main", "zoom-out"),
              menu_in("main", "zoom-out"),
              eval("main", "document.title = 'zoom:' + document.documentElement.style.zoom"),
              title_is("main", "zoom:0.5"),
              menu_in("main", "zoom-reset"),
              eval("main", "document.title = 'zoom:' + document.documentElement.style.zoom"),
              title_is("main", "zoom:1"),
              menu_in("main", "Zoom-In"),
              eval("main", "document.title = 'zoom:' + document.documentElement.style.zoom"),
              title_is("main", "zoom:1"),
              menu_in("main", "find"),
              eval("main", "document.title = 'find:' + typeof window.__corvaneFind"),
              title_is("main", "find:object"),
              menu_in("main", "devtools"),
              wait("the developer tools are open",
                   [](sash::App& app) { return app.window("main")->is_devtools_open() == true; }),
              menu_in("main", "devtools"),
              wait("the developer tools are closed",
                   [](sash::App& app) { return app.window("main")->is_devtools_open() == false; }),
              navigate("main", "about:blank"),
              url_starts_with("main", "about:blank"),
              menu_in("main", "reload"),
              url_starts_with("main", start_prefix),
              navigate("main", "about:blank"),
              url_starts_with("main", "about:blank"),
              menu_in("main", "home"),
              url_starts_with("main", start_prefix),
              wait("every activation was logged with its id",
                   [](sash::App&) {
                     // The 15 are one zoom-in, two zoom-resets, six zoom-outs, one Zoom-In, one
                     // find, two devtools, one reload and one home. A new menu_in step in this
                     // list changes the number, and one record too many makes the wait time out.
                     int count = 0;
                     for (const auto& r : log_records()) {
                       if (r["msg"] == "native_menu_action") {
                         ++count;
                       }
                     }
                     return count == 15 && logged([](const json& r) {
                              return r["msg"] == "native_menu_action" &&
                                     r["message"] == "Zoom-In" && r["context"].is_null() &&
                                     r["level"] == "INFO";
                            });
                   }),
          },
  });
}

TEST(ShellMenu, TheBuiltMenuHasSixSubmenusWithTheShellsItemsAndTheAboutMetadata) {
  expect_scenario({
      .start_page_html = kStartPage,
      .steps = {action(
          "build the menu",
          [](sash::App& app) {
            // Takes the version from the running app, so the literal expected for the about item
            // below must change together with the package version.
            const sash::AboutMetadata about{
                "corvane", platform::semver::to_string(app.package_info().version)};
            auto menu = build_native_menu(app, about);
            require(menu.has_value(), "the menu builds");
            const auto& submenus = menu->submenus();
            // The size is checked first because the indexes 0 and 5 rely on it.
            require(submenus.size() == 6 && submenus[0].text() == "File" &&
                        submenus[5].text() == "Help",
                    "six submenus");
            // The index fixes the position and std::get the type: it throws if the item there is
            // of another kind. An item added earlier in this submenu shifts the index.
            const auto& find = std::get<sash::MenuItem>(submenus[1].items()[8]);
            // The three escaped bytes are one ellipsis character in UTF-8, not three dots.
            require(find.id() == "find" && find.text() == "Find\xe2\x80\xa6" &&
                        find.accelerator() == "CmdOrCtrl+F" && find.enabled(),
                    "the find item");
            // Compared with the toolkit's own default and not with a literal, so a change of
            // wording in the toolkit does not break the test.
            const auto& copy = std::get<sash::PredefinedMenuItem>(submenus[1].items()[4]);
            require(copy.kind() == sash::PredefinedMenuItem::Kind::Copy &&
                        copy.text() == sash::default_text(sash::PredefinedMenuItem::Kind::Copy),
                    "copy keeps the toolkit's text: " + copy.text());
            const auto& about_item = std::get<sash::PredefinedMenuItem>(submenus[5].items()[0]);
            require(about_item.text() == "About corvane" && about_item.about().name == "corvane" &&
                        about_item.about().version == "0.1.3",
                    "the about item");
          })},
  });
}

// Two activations without a wait between them must give window-1 and window-2. The third runs into
// a label that is already taken and fails, but its number is used up, so the fourth opens
// window-4. If the number were given out again, the fourth would hit window-3 and fail too.
TEST(ShellMenu, NewWindowNumbersSurviveQuickRepeatsAndAFailedBuild) {
  expect_scenario({
      .start_page_html = kStartPage,
      .steps =
          {
              loaded("main", "start"),
              menu("new"),
              menu("new"),
              loaded("window-1", "start"),
              loaded("window-2", "start"),
              action("take the label window-3",
                     [](sash::App& app) {
                       // Built directly, without the menu, so the numbering does not learn of it
                       // and the next new activation collides with this label.
                       require(build_main_window(app, "window-3", hosted_url()).has_value(),
                               "build window-3");
                     }),
              menu("new"),
              wait("the failed build is logged",
                   [](sash::App&) {
                     // Only the prefix of the message is compared, because the text after it comes
                     // from the error. The earlier comparisons keep other kinds of records away
                     // from the context lookup.
                     return logged([](const json& r) {
                       return r["msg"] == "native_log" && r["level"] == "ERROR" &&
                              r["context"]["target"] == "corvane_desktop" &&
                              r["message"].get<std::string>().starts_with("new_window_failed: ");
                     });
                   }),
              menu("new"),
              loaded("window-4", "start"),
          },
  });
}

// A mailto address, a data address and a corvane-start address on another host must not load,
// while /second on localhost must. The pauses give a load that was wrongly let through time to
// start and reach the log before the next address replaces it.
TEST(ShellNavigation, MainWindowsCancelForeignSchemesAndRecordSurfaces) {
  expect_scenario({
      .start_page_html = kStartPage,
      .steps =
          {
              loaded("main", "start"),
              eval("main", "location.href = 'mailto:someone@example.test'"),
              pause(std::chrono::milliseconds(300)),
              eval("main", "location.href = 'data:text/html,<title>data</title>'"),
              pause(std::chrono::milliseconds(300)),
              eval("main", "location.href = 'corvane-start://elsewhere/'"),
              pause(std::chrono::milliseconds(300)),
              eval("main", "location.href = 'corvane-start://localhost/second'"),
              url_starts_with("main", "corvane-start://localhost/second"),
              loaded("main", "start"),
              navigate("main", "about:blank"),
              loaded("main", "external"),
              wait("only the allowed pages loaded",
                   [](sash::App&) {
                     // The three are the first start page, /second and about:blank. The browser's
                     // list must stay empty too: a cancelled address is dropped, not handed off.
                     int started = 0;
                     for (const auto& r : log_records()) {
                       if (r["msg"] == "page_load_started") {
                         ++started;
                         // Fails at once instead of answering false, since more polling cannot
                         // change a record that is already written.
                         require(r["level"] == "INFO" && r["message"] == "",
                                 "page-load records are INFO without a message");
                       }
                     }
                     return started == 3 && browser_calls().empty();
                   }),
          },
  });
}

// Calls record_diagnostic through the page bridge with a few arguments and
// puts the answers into the title.
constexpr const char* kDiagnosticCalls = R"js(
(async () => {
  const valid = {event: 'console_warn', message: 'engine warning', pageId: 'p-1',
                 navigationType: 'navigate', online: true, visibilityState: 'visible',
                 persisted: false};
  const call = (args) => window.__sash.invoke('record_diagnostic', args).then(
      (value) => 'ok:' + JSON.stringify(value),
      (error) => 'err:' + (typeof error === 'string' ? error : (error && error.message) || JSON.stringify(error)));
  const answers = [
    await call({record: valid}),
    await call({record: {...valid, extra: 1}}),
    await call({record: {...valid, message: 'x'.repeat(32769)}}),
    await call({}),
    await call({record: ['page_started', '', 'p-2', 'reload', false, 'hidden', true]}),
  ];
  document.title = 'answers:' + JSON.stringify(answers);
})()
)js";

// The script awaits its five calls one after another, so answers[i] belongs to the i-th call: a
// valid record, an unknown field, a message of 32769 characters, no record at all, and a record
// given as an array. The title is set after the last answer.
TEST(ShellDiagnostics, RecordDiagnosticAnswersThePageAndLogsWithTheWindow) {
  expect_scenario({
      .start_page_html = kStartPage,
      .steps =
          {
              loaded("main", "start"),
              eval("main", kDiagnosticCalls),
              wait("the answers",
                   [](sash::App& app) {
                     auto title = page_title(*app.window("main"));
                     if (!title || !title->starts_with("answers:")) {
                       return false;
                     }
                     // The prefix answers: has 8 characters; the rest is the JSON array. The title
                     // is final by now, so the checks below fail the scenario instead of waiting.
                     const auto answers = json::parse(title->substr(8));
                     require(answers.size() == 5, "five answers");
                     require(answers[0] == "ok:null", "valid record: " + answers[0].dump());
                     // Checked in parts, unlike the size limit answer, so the wording around the
                     // command and field names may change.
                     const std::string unknown = answers[1];
                     require(unknown.find("record_diagnostic") != std::string::npos &&
                                 unknown.find("unknown field `extra`") != std::string::npos,
                             "unknown field: " + unknown);
                     require(answers[2] == "err:Diagnostic exceeds size limit",
                             "size limit: " + answers[2].dump());
                     const std::string missing = answers[3];
                     require(
                         missing.starts_with("err:") && missing.find("record") != std::string::npos,
                         "missing argument: " + missing);
                     // The array gives the values by position, in the order of the fields in the
                     // valid object. The page_started check below confirms the mapping: the sixth
                     // value, hidden, arrives as visibility and the seventh, true, as persisted.
                     require(answers[4] == "ok:null", "array form: " + answers[4].dump());
                     return true;
                   }),
              wait("the accepted records are logged with the window",
                   [](sash::App&) {
                     // One console_warn and one page_started with p-2 make two. The refused record
                     // with the extra field would otherwise look just like the valid one, so
                     // logging it would give three and the wait would time out.
                     int found = 0;
                     for (const auto& r : log_records()) {
                       if (r["msg"] == "console_warn") {
                         require(r["level"] == "WARN" && r["message"] == "engine warning" &&
                                     r["context"]["window"] == "main" &&
                                     r["context"]["page_id"] == "p-1",
                                 "console_warn record: " + r.dump());
                         ++found;
                       }
                       if (r["msg"] == "page_started" && r["context"]["page_id"] == "p-2") {
                         require(r["level"] == "INFO" && r["context"]["visibility"] == "hidden" &&
                                     r["context"]["persisted"] == true,
                                 "page_started record: " + r.dump());
                         ++found;
                       }
                     }
                     return found == 2;
                   }),
          },
  });
}

constexpr const char* kSignIn = "https://signin.example.test/authorize?state=1";

// Once "main" holds the hidden popup it opened on about:blank as window.popup:
// the popup stays hidden, hands the sign-in address to the browser and closes.
std::vector<Step> first_popup_hands_off_the_sign_in() {
  // The browser's list is compared as a whole, so these steps fit only before any other hand-off
  // in the scenario. The 1 in the label likewise needs this to be the first popup.
  return {
      exists("external-popup-main-1"),
      wait("the popup stays hidden",
           [](sash::App& app) { return !window_visible(*app.window("external-popup-main-1")); }),
      eval("main", std::string("window.popup.location.href = '") + kSignIn + "'"),
      wait("the browser got the address",
           [](sash::App&) { return browser_calls() == std::vector<std::string>{kSignIn}; }),
      gone("external-popup-main-1"),
  };
}

// Appends the parts in the order given, so a shared sequence can stand between steps written in
// place. The steps are copied because the elements of an initializer list are const.
std::vector<Step> joined(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> steps;
  for (const std::vector<Step>& part : parts) {
    steps.insert(steps.end(), part.begin(), part.end());
  }
  return steps;
}

// After the sign-in, three more requests are tried. A second about:blank popup gets number 2
// although the first is gone, and closes when its opener calls close. A direct https address
// returns null to the page and goes to the browser. about:blank#x also returns null but reaches
// neither a window nor the browser.
TEST(ShellPopups, ASignInPopupHandsOffAndClosesWhileStayingHidden) {
  expect_scenario({
      .start_page_html = kStartPage,
      .steps = joined({
          {
              loaded("main", "start"),
              eval("main",
                   "window.popup = window.open('about:blank', '_blank', 'width=400,height=500');"
                   "document.title = window.popup ? 'popup:open' : 'popup:null'"),
              title_is("main", "popup:open"),
          },
          first_popup_hands_off_the_sign_in(),
          {
              eval("main", "window.second = window.open('about:blank')"),
              exists("external-popup-main-2"),
              wait("the close shim is in place in the popup",
                   [](sash::App& app) {
                     // The script is sent again on each poll, so a title of false or one not yet
                     // updated only means another try. Once the shim has replaced window.close,
                     // its source text contains the name searched for and the title becomes true.
                     auto popup = app.window("external-popup-main-2");
                     require(popup && popup
                                          ->eval("document.title = String(window.close)"
                                                 ".includes('corvane-close-popup')")
                                          .has_value(),
                             "eval in the popup");
                     return page_title(*popup) == "true";
                   }),
              eval("main", "window.second.close()"),
              gone("external-popup-main-2"),
              eval("main",
                   "document.title = 'direct:' + window.open('https://direct.example.test/')"),
              title_is("main", "direct:null"),
              wait("the direct request went to the browser",
                   [](sash::App&) { return browser_calls().size() == 2; }),
              eval("main", "document.title = 'fragment:' + window.open('about:blank#x')"),
              title_is("main", "fragment:null"),
              wait("no other window opened",
                   [](sash::App& app) {
                     // One window means only main is left. The two browser calls are the sign-in
                     // and the direct address, so the fragment request added none.
                     return app.windows().size() == 1 && browser_calls().size() == 2 &&
                            !logged([](const json& r) { return r["msg"] == "native_log"; });
                   }),
          },
      }),
  });
}

// window.open() and window.open('') ask for about:blank: the page gets a live
// handle on a hidden popup whose later address is handed off.
TEST(ShellPopups, AnEmptyAddressOpensAHiddenPopupThatHandsOff) {
  // Differs from the sign-in address so that the final list shows both hand-offs and their order.
  // In the scripts below, a refused popup would give the title empty:null or none:null instead of
  // about:blank.
  const std::string second_address = "https://signin.example.test/second";
  expect_scenario({
      .start_page_html = kStartPage,
      .steps = joined({
          {
              loaded("main", "start"),
              eval("main",
                   "window.popup = window.open('', 'signin', 'width=400,height=500');"
                   "document.title = 'empty:' + (window.popup && window.popup.location.href)"),
              title_is("main", "empty:about:blank"),
          },
          first_popup_hands_off_the_sign_in(),
          {
              eval("main",
                   "window.second = window.open();"
                   "document.title = 'none:' + (window.second && window.second.location.href)"),
              title_is("main", "none:about:blank"),
              exists("external-popup-main-2"),
              eval("main", "window.second.location.href = '" + second_address + "'"),
              wait("the browser got the second address",
                   [=](sash::App&) {
                     return browser_calls() == std::vector<std::string>{kSignIn, second_address};
                   }),
              gone("external-popup-main-2"),
              wait("no window was ever shown and nothing failed",
                   [](sash::App& app) {
                     // Main is the only window left, and the log holds no native_log record, the
                     // kind under which failures are written.
                     return app.windows().size() == 1 &&
                            !logged([](const json& r) { return r["msg"] == "native_log"; });
                   }),
          },
      }),
  });
}

// Without a default browser the hand-off fails, and the popup becomes visible with the failure
// text instead of closing. The page still holds its handle, so setting the address again must
// cause a second attempt, after which the popup is still open.
TEST(ShellPopups, AFailedHandOffShowsAndFocusesThePopupWithTheFailureText) {
  const std::string popup = "external-popup-main-1";
  // Counts instead of using logged, because the first failure stays in the log: the second attempt
  // shows only as a step from 1 to 2.
  const auto failures = [] {
    int count = 0;
    for (const auto& r : log_records()) {
      if (r["message"] == "external_browser_open_failed") {
        require(r["context"]["target"] == "corvane_desktop::external_windows",
                "the failure's target");
        ++count;
      }
    }
    return count;
  };
  expect_scenario({
      .start_page_html = kStartPage,
      .default_browser = false,
      .steps =
          {
              loaded("main", "start"),
              eval("main", "window.popup = window.open('about:blank')"),
              exists(popup),
              eval("main", std::string("window.popup.location.href = '") + kSignIn + "'"),
              wait("the failure is logged", [=](sash::App&) { return failures() == 1; }),
              wait("the popup is shown and focused",
                   [=](sash::App& app) {
                     auto window = app.window(popup);
                     return window && window_visible(*window) && window->is_focused() == true;
                   }),
              eval(popup, "document.title = document.body.textContent"),
              title_is(popup, std::string(external_windows::BROWSER_FAILURE_TEXT)),
              eval("main", std::string("window.popup.location.href = '") + kSignIn + "'"),
              wait("a second hand-off was tried", [=](sash::App&) { return failures() == 2; }),
              exists(popup),
          },
  });
}

// The record has the same seven fields as the one accepted from main, so the window it comes from
// is what should get it refused. The call waits until the popup has the page bridge; before that
// there would be nothing to invoke.
TEST(ShellPopups, APopupsPageMayNotCallRecordDiagnostic) {
  const std::string popup = "external-popup-main-1";
  expect_scenario({
      .start_page_html = kStartPage,
      .steps =
          {
              loaded("main", "start"),
              eval("main", "window.popup = window.open('about:blank')"),
              exists(popup),
              wait("the popup has the page bridge",
                   [=](sash::App& app) {
                     auto window = app.window(popup);
                     require(window &&
                                 window->eval("document.title = typeof window.__sash").has_value(),
                             "eval in the popup");
                     return page_title(*window) == "object";
                   }),
              eval(
                  popup,
                  "window.__sash.invoke('record_diagnostic', {record: {event: 'console_error', "
                  "message: 'from a popup', pageId: 'p', navigationType: 'navigate', online: true, "
                  "visibilityState: 'visible', persisted: false}}).then("
                  "() => { document.title = 'answered'; }, () => { document.title = 'refused'; })"),
              title_is(popup, "refused"),
              wait("nothing was logged for it",
                   [](sash::App&) {
                     // Looked up only after the title says refused, so the call has been answered
                     // and the record is not just late.
                     return !logged([](const json& r) { return r["message"] == "from a popup"; });
                   }),
          },
  });
}

// Two main windows each open one popup. The labels end in 1 and 2, so popup numbers run across
// windows and do not restart for window-1. After main is destroyed, the pause leaves time for a
// wrong close to happen before the other popup and window-1 are checked.
TEST(ShellPopups, DestroyingAMainWindowClosesOnlyItsPopups) {
  expect_scenario({
      .start_page_html = kStartPage,
      .steps =
          {
              loaded("main", "start"),
              menu("new"),
              loaded("window-1", "start"),
              eval("main", "window.popup = window.open('about:blank')"),
              exists("external-popup-main-1"),
              eval("window-1", "window.popup = window.open('about:blank')"),
              exists("external-popup-window-1-2"),
              action("destroy main",
                     [](sash::App& app) {
                       require(app.window("main")->destroy().has_value(), "destroy main");
                     }),
              gone("external-popup-main-1"),
              pause(std::chrono::milliseconds(300)),
              exists("external-popup-window-1-2"),
              exists("window-1"),
          },
  });
}

}  // namespace
}  // namespace corvane::engine_test
