// The find bar in a real page, driven by key events as the keyboard sends
// them. The bar's shadow root is closed; a test-only script injected before
// the find script keeps a reference to it so that the test can read the bar.

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/pages/local_http_server.h"
#include "tests/engine/pages/web_view_fixture.h"
#include "web/page_texts.h"

namespace corvane::pages_test {
namespace {

// The arguments and the returned root are passed through unchanged, so the bar still gets the
// closed root it asks for. As long as nothing has called attachShadow, window.__findShadow stays
// undefined, and tests use that to tell that no bar exists.
constexpr std::string_view kKeepShadowRoot = R"js(
(() => {
  const attach = Element.prototype.attachShadow;
  Element.prototype.attachShadow = function (init) {
    const root = attach.call(this, init);
    window.__findShadow = root;
    window.__findShadowMode = init.mode;
    return root;
  };
})();
)js";

// The bar's parts and what the page shows, for the test's scripts.
constexpr std::string_view kHelpers = R"js(
const shadow = window.__findShadow;
const host = document.body.lastElementChild;
const input = shadow && shadow.querySelector('input');
const status = shadow && shadow.querySelector('span');
const buttons = shadow ? [...shadow.querySelectorAll('button')] : [];
const describe = (range) => range && {
  text: range.toString(),
  id: range.startContainer.parentElement.id,
  start: range.startOffset,
  end: range.endOffset,
};
const selected = () => {
  const selection = document.getSelection();
  return selection.rangeCount === 1 ? describe(selection.getRangeAt(0)) : null;
};
const marked = () => {
  const highlight = CSS.highlights.get('corvane-find');
  return highlight && highlight.size === 1 ? describe([...highlight][0]) : null;
};
const state = () => ({
  status: status.textContent,
  selected: selected(),
  marked: marked(),
  value: input.value,
  caret: [input.selectionStart, input.selectionEnd],
  focused: shadow.activeElement === input && document.activeElement === host,
  hidden: host.hidden,
});
)js";

// The text is counted out for the tests. "alpha" in any case occurs four times in visible text,
// twice in the first paragraph. "delta" occurs only where the search must not look, and "gamma" is
// split over two text nodes. A new paragraph with one of these words changes the expected counts.
constexpr std::string_view kPage = R"html(<!doctype html>
<html><head><style>.alpha { color: red }</style></head><body>
<p id="first">Alpha beta ALPHA</p>
<p id="second">alphabet</p>
<p id="split">gam<b>ma</b></p>
<script>var delta = 'delta';</script>
<noscript>delta</noscript>
<textarea>delta</textarea>
<input value="delta">
<div style="display:none">delta</div>
<p id="tail">alpha</p>
</body></html>)html";

// Written the way application pages are: single-key shortcut handlers, in
// the capture phase too, that take letters unless an input has them, an
// Escape handler, page styles for every div and for empty ones, and text
// whose lower-case form is longer than itself.
constexpr std::string_view kAppPage = R"html(<!doctype html>
<html><head><style>
  div { display: block; position: static !important }
  div:empty { display: none }
</style></head><body>
<p id="turkish">&#304;stanbul xy</p>
<p id="plain">alpha</p>
<script>
  window.seen = [];
  for (const [target, capture] of [[window, true], [document, true], [document, false]]) {
    for (const type of ['keydown', 'keypress', 'keyup', 'beforeinput', 'input']) {
      target.addEventListener(type, (event) => {
        window.seen.push(type + ':' + event.key);
        if (type === 'keydown' && /^[a-z]$/i.test(event.key) && !(event.target instanceof HTMLInputElement)) {
          event.preventDefault();
        }
      }, capture);
    }
  }
  window.escapes = 0;
  window.addEventListener('keydown', (event) => { if (event.key === 'Escape') window.escapes += 1; });
</script>
</body></html>)html";

// Every test starts on "/" with no bar built. Those that need another page load it themselves,
// which runs both scripts again in the new document.
class FindInPageTest : public WebViewFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.listen());
    server_.route("/", Route{.body = std::string(kPage)});
    // The tall blocks on both sides leave room to scroll either way. Without the lower one the
    // match could not reach the middle of the view.
    server_.route("/tall",
                  Route{.body = "<!doctype html><body><div style=\"height:5000px\">top</div>"
                                "<p id=\"far\">needle</p>"
                                "<div style=\"height:5000px\"></div></body>"});
    server_.route("/app", Route{.body = std::string(kAppPage)});
    add_script(kKeepShadowRoot, Frames::Top);
    add_script(web::FIND_SCRIPT, Frames::Top);
    // This comes last because the added scripts run when a page loads.
    ASSERT_TRUE(load(server_.origin() + "/"));
  }

  // The helpers look up the bar afresh on each call and take the last child of the body as its
  // host, so a page that appends elements after the bar would mislead them.
  nlohmann::json run(const std::string& body) { return eval(std::string(kHelpers) + body); }
  // Needs an earlier open(): before that there is no shadow root, and reading the status text
  // would throw.
  nlohmann::json state() { return run("return state();"); }

  void open() { eval("window.__corvaneFind.open();"); }

  // Types into the focused field and waits until the page has seen every key.
  nlohmann::json type(const std::string& text, const std::string& value_after) {
    // The second parameter of this method is the whole value expected in the field, not just the
    // new keys: typing "b" after "alpha" waits for "alphab". A timeout is recorded as a failure,
    // yet the state is still returned.
    type_text(text);
    EXPECT_TRUE(wait_for("window.__findShadow.querySelector('input').value === " +
                         nlohmann::json(value_after).dump()));
    return state();
  }

  nlohmann::json press(unsigned keyval) {
    // Enter, Escape and the arrow keys leave no change in the field's value to wait for, so the
    // main loop simply runs for 50 ms to let the key reach the page.
    press_key(keyval);
    pump(std::chrono::milliseconds(50));
    return state();
  }

  LocalHttpServer server_;
};

TEST_F(FindInPageTest, DefinesOnlyOpenAndBuildsOneClosedBarOnFirstUse) {
  EXPECT_EQ(eval("return Object.keys(window.__corvaneFind);"), nlohmann::json({"open"}));
  EXPECT_EQ(eval("return window.__findShadow === undefined;"), true);
  open();
  // The second call must reuse the bar. A second host would raise the count of divs below to
  // three.
  open();
  // A closed root shows as null in host.shadowRoot, which is why the mode is also checked as the
  // injected script saw it.
  const auto bar = run(R"js(
    const form = shadow.querySelector('form');
    const style = getComputedStyle(host);
    return {
      hosts: document.querySelectorAll('body > div').length,
      closed: host.shadowRoot === null && window.__findShadowMode === 'closed',
      place: [style.position, style.top, style.right, style.zIndex],
      role: form.getAttribute('role'),
      controls: [...form.children].map((e) => [e.tagName, e.type || '', e.getAttribute('aria-label') || '',
                                              e.getAttribute('placeholder') || '', e.textContent]),
      live: status.getAttribute('aria-live'),
      focused: state().focused,
    };
  )js");
  EXPECT_EQ(bar["hosts"], 2);  // the page's hidden div and the bar
  EXPECT_EQ(bar["closed"], true);
  EXPECT_EQ(bar["place"], nlohmann::json({"fixed", "12px", "16px", "2147483647"}));
  EXPECT_EQ(bar["role"], "search");
  // Each row holds tag, type, label, placeholder and text. The order matters to the other tests,
  // which reach the buttons by index: 0 is previous, 1 next and 2 close. Next is the form's submit
  // button, the others are plain ones.
  EXPECT_EQ(bar["controls"], nlohmann::json::parse(R"([
    ["INPUT", "text", "Find in page", "Find in page", ""],
    ["SPAN", "", "", "", ""],
    ["BUTTON", "button", "Previous match", "", "\u2191"],
    ["BUTTON", "submit", "Next match", "", "\u2193"],
    ["BUTTON", "button", "Close find", "", "\u00d7"]
  ])"));
  EXPECT_EQ(bar["live"], "polite");
  EXPECT_EQ(bar["focused"], true);
}

TEST_F(FindInPageTest, FindsAnyCaseAndWrapsBothWays) {
  open();
  const auto typed = type("aLpHa", "aLpHa");
  EXPECT_EQ(typed["status"], "1 of 4");
  // The marked text keeps the page's spelling, "Alpha", although the query was typed as "aLpHa".
  EXPECT_EQ(typed["marked"],
            nlohmann::json::parse(R"({"text":"Alpha","id":"first","start":0,"end":5})"));
  const auto second = press(GDK_KEY_Return);
  EXPECT_EQ(second["status"], "2 of 4");
  // "Alpha beta ALPHA" has 5 + 1 + 4 + 1 = 11 characters before the second match.
  EXPECT_EQ(second["marked"],
            nlohmann::json::parse(R"({"text":"ALPHA","id":"first","start":11,"end":16})"));
  const auto third = run("buttons[1].click(); return state();");
  EXPECT_EQ(third["status"], "3 of 4");
  EXPECT_EQ(third["marked"],
            nlohmann::json::parse(R"({"text":"alpha","id":"second","start":0,"end":5})"));
  EXPECT_EQ(press(GDK_KEY_Return)["marked"]["id"], "tail");
  // The step after the fourth match leads back to the first, and previous from the first leads to
  // the fourth.
  const auto wrapped = press(GDK_KEY_Return);
  EXPECT_EQ(wrapped["status"], "1 of 4");
  EXPECT_EQ(wrapped["marked"]["id"], "first");
  const auto back = run("buttons[0].click(); return state();");
  EXPECT_EQ(back["status"], "4 of 4");
  EXPECT_EQ(back["marked"]["id"], "tail");
  EXPECT_EQ(run("buttons[0].click(); return state().status;"), "3 of 4");
}

TEST_F(FindInPageTest, StartsOverWhenTheQueryChanges) {
  open();
  type("alpha", "alpha");
  // Two presses move to the third of four matches, so the restart at 1 below cannot come from
  // already being there.
  press(GDK_KEY_Return);
  press(GDK_KEY_Return);
  const auto longer = type("b", "alphab");
  EXPECT_EQ(longer["status"], "1 of 1");
  EXPECT_EQ(longer["marked"]["id"], "second");
  EXPECT_EQ(longer["marked"]["text"], "alphab");
}

TEST_F(FindInPageTest, SkipsHiddenScriptAndFieldTextSplitWordsAndItsOwnBar) {
  open();
  EXPECT_EQ(type("delta", "delta")["status"], "No matches");
  // Selecting the field's text makes the next typed letter replace the old query instead of
  // extending it.
  run("input.select();");
  EXPECT_EQ(type("gamma", "gamma")["status"], "No matches");
  run("input.select();");
  // The bar itself shows "No matches" at this point, so this query would find the bar's own status
  // text if the search went into it.
  EXPECT_EQ(type("matches", "matches")["status"], "No matches");
  run("input.select();");
  // The first half of the split word is found, which shows that the paragraph is searched and that
  // only a match across two elements is refused.
  EXPECT_EQ(type("gam", "gam")["status"], "1 of 1");
}

TEST_F(FindInPageTest, NoMatchesKeepsTheSelectionAndAnEmptyQueryClearsTheStatus) {
  open();
  type("beta", "beta");
  const auto missing = type("x", "betax");
  EXPECT_EQ(missing["status"], "No matches");
  // A failed search leaves the mark on the last match, so the user does not lose the place while
  // mistyping.
  EXPECT_EQ(missing["marked"],
            nlohmann::json::parse(R"({"text":"beta","id":"first","start":6,"end":10})"));
  // One press for each of the five characters of "betax".
  for (int i = 0; i < 5; ++i) {
    press_key(GDK_KEY_BackSpace);
  }
  ASSERT_TRUE(wait_for("window.__findShadow.querySelector('input').value === ''"));
  EXPECT_EQ(state()["status"], "");
}

TEST_F(FindInPageTest, KeepsTheFocusAndTheCaretInTheField) {
  open();
  type("alph", "alph");
  // Two steps left from the end of "alph" put the caret at 2, so the x lands in the middle and
  // gives "alxph".
  press(GDK_KEY_Left);
  press(GDK_KEY_Left);
  const auto inserted = type("x", "alxph");
  EXPECT_EQ(inserted["status"], "No matches");
  press(GDK_KEY_BackSpace);
  ASSERT_TRUE(wait_for("window.__findShadow.querySelector('input').value === 'alph'"));
  const auto found = state();
  EXPECT_EQ(found["status"], "1 of 4");
  EXPECT_EQ(found["focused"], true);
  // Enter keeps the caret where it was, and typing goes on there.
  press(GDK_KEY_Return);
  press(GDK_KEY_Return);
  // The letter goes in at position 2 and gives "alaph". Had Enter moved the caret to the end, the
  // field would read "alpha" and there would be matches.
  const auto continued = type("a", "alaph");
  EXPECT_EQ(continued["focused"], true);
  EXPECT_EQ(continued["status"], "No matches");
}

TEST_F(FindInPageTest, EscapeHidesAndOpenShowsTheOldQuerySelected) {
  open();
  type("alpha", "alpha");
  const auto hidden = press(GDK_KEY_Escape);
  EXPECT_EQ(hidden["hidden"], true);
  EXPECT_EQ(run("return host.getClientRects().length;"), 0);
  // On closing, the match becomes the document's ordinary selection and the highlight is removed,
  // so the user can go on from there, for example by copying.
  EXPECT_EQ(hidden["selected"],
            nlohmann::json::parse(R"({"text":"Alpha","id":"first","start":0,"end":5})"));
  EXPECT_EQ(hidden["marked"], nullptr);
  open();
  const auto reopened = state();
  EXPECT_EQ(reopened["hidden"], false);
  EXPECT_EQ(reopened["value"], "alpha");
  // The whole old query is selected, from 0 to 5, so typing replaces it while Enter goes on with
  // it.
  EXPECT_EQ(reopened["caret"], nlohmann::json({0, 5}));
  EXPECT_EQ(reopened["status"], "1 of 4");
  EXPECT_EQ(reopened["focused"], true);
  EXPECT_EQ(press(GDK_KEY_Return)["status"], "2 of 4");
  EXPECT_EQ(run("buttons[2].click(); return state().hidden;"), true);
}

TEST_F(FindInPageTest, ScrollsTheMatchIntoTheMiddleOfTheView) {
  ASSERT_TRUE(load(server_.origin() + "/tall"));
  open();
  type("needle", "needle");
  // The animation frame gives the scroll time to take effect before positions are read.
  const auto scrolled = eval(R"js(
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const box = document.getElementById('far').getBoundingClientRect();
    return { y: scrollY, offset: Math.abs((box.top + box.bottom) / 2 - innerHeight / 2) };
  )js");
  // The match lies a little below 5000 px. In a view 800 px high, centring it gives a scrollY of
  // somewhat over 4600.
  EXPECT_GT(scrolled["y"].get<double>(), 4000);
  EXPECT_LT(scrolled["offset"].get<double>(), 30);
}

TEST_F(FindInPageTest, ANewPageStartsWithoutABar) {
  open();
  type("alpha", "alpha");
  // Moves to the second match, so that "1 of 4" after the reload shows that neither the bar nor
  // its position was carried over.
  press(GDK_KEY_Return);
  ASSERT_TRUE(load(server_.origin() + "/"));
  EXPECT_EQ(eval("return window.__findShadow === undefined;"), true);
  open();
  EXPECT_EQ(type("alpha", "alpha")["status"], "1 of 4");
}

TEST_F(FindInPageTest, ThePagesKeyHandlersNeverSeeTheBarsTyping) {
  ASSERT_TRUE(load(server_.origin() + "/app"));
  open();
  // The page cancels letter keys unless their target is an input. Seen from outside the shadow
  // root, the target of the bar's keys is its host, a div, so any key that got through to the page
  // would be lost to the field.
  const auto typed = type("alpha", "alpha");
  EXPECT_EQ(typed["status"], "1 of 1");
  EXPECT_EQ(typed["marked"]["id"], "plain");
  EXPECT_EQ(press(GDK_KEY_Return)["status"], "1 of 1");
  // The page listens in the capture phase on window as well, so an empty list means that no key or
  // input event of the bar got even that far.
  EXPECT_EQ(eval("return window.seen;"), nlohmann::json::array());
  EXPECT_EQ(press(GDK_KEY_Escape)["hidden"], true);
  // The Escape that closes the bar belongs to the bar alone. A page that closes a dialog on Escape
  // must not react to it as well.
  EXPECT_EQ(eval("return window.escapes;"), 0);
  // With the bar gone the page's own keys reach it again.
  press_key(GDK_KEY_q);
  EXPECT_TRUE(wait_for("window.seen.includes('keydown:q')"));
}

TEST_F(FindInPageTest, ThePagesDivStylesNeitherHideTheOpenBarNorShowTheClosedOne) {
  ASSERT_TRUE(load(server_.origin() + "/app"));
  for (const char* close : {"press(Escape)", "Close find"}) {
    SCOPED_TRACE(close);
    open();
    // The host has no children outside its shadow root, so the page's div:empty rule applies to it
    // and would hide it. The page's static position with !important would take it out of its
    // corner.
    EXPECT_EQ(run("return [host.getClientRects().length > 0, getComputedStyle(host).position];"),
              nlohmann::json({true, "fixed"}));
    if (std::string_view(close) == "Close find") {
      run("buttons[2].click();");
    } else {
      press(GDK_KEY_Escape);
    }
    // The page's display: block for divs outranks the browser's own rule for the hidden attribute,
    // so setting hidden alone would leave the bar on screen. The count of boxes shows whether it
    // is really gone.
    EXPECT_EQ(run("return [host.hidden, host.getClientRects().length];"),
              nlohmann::json({true, 0}));
  }
}

TEST_F(FindInPageTest, OpenBringsTheBarBackAfterThePageReplacedItsBody) {
  ASSERT_TRUE(load(server_.origin() + "/app"));
  open();
  type("alpha", "alpha");
  press(GDK_KEY_Escape);
  // Replacing the body's content also removes the bar's host from the document, while the find
  // script still holds it.
  eval("document.body.innerHTML = '<p id=\"fresh\">alpha again</p>';");
  open();
  // The same host has to be attached again and not a new one built, so the bar keeps its field and
  // its old query.
  EXPECT_EQ(run("return [host === window.__findShadow.host, host.getClientRects().length > 0];"),
            nlohmann::json({true, true}));
  // Opening selected the old "alpha", so the typed word replaces it and is not added to it.
  const auto found = type("again", "again");
  EXPECT_EQ(found["status"], "1 of 1");
  EXPECT_EQ(found["marked"],
            nlohmann::json::parse(R"({"text":"again","id":"fresh","start":6,"end":11})"));
  EXPECT_EQ(found["focused"], true);
}

TEST_F(FindInPageTest, MatchesAfterALongerLowerCaseFormSelectTheirOwnText) {
  ASSERT_TRUE(load(server_.origin() + "/app"));
  open();
  struct Case {
    const char* query;
    const char* text;
    int start;
    int end;
  };
  for (const Case& c : {Case{"xy", "xy", 9, 11}, Case{"\u0130stanbul", "\u0130stanbul", 0, 8},
                        Case{"stan", "stan", 1, 5}, Case{"l x", "l x", 7, 10}}) {
    SCOPED_TRACE(c.query);
    // Setting the value from a script fires no event, so the input event that starts a search is
    // dispatched by hand.
    const auto found = run("input.value = " + nlohmann::json(c.query).dump() +
                           "; input.dispatchEvent(new Event('input', { composed: true }));"
                           " return state();");
    EXPECT_EQ(found["status"], "1 of 1");
    EXPECT_EQ(
        found["marked"],
        nlohmann::json({{"text", c.text}, {"id", "turkish"}, {"start", c.start}, {"end", c.end}}));
  }
}

}  // namespace
}  // namespace corvane::pages_test
