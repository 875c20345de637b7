// The start page served by serve_start_page through the framework's scheme
// handler in a real window: offline while the hosted origin refuses
// connections, then the hosted page once it answers.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app.h"
#include "platform/url/url.h"
#include "src/start_page/serve_start_page.h"
#include "tests/engine/pages/local_http_server.h"
#include "tests/engine/support/app_scenario.h"

namespace corvane::pages_test {
namespace {

// State shared by the callbacks of the scenario. They run later from the main loop, so each holds
// it through a shared_ptr. The window stays empty until the first page-load event supplies it.
struct Progress {
  std::string hosted_url;
  std::uint16_t port = 0;
  std::vector<std::string> finished_loads;
  std::optional<sash::Window> window;
  nlohmann::json offline_page;
  bool offline_seen = false;
};

// Polls the page's data-state until it reads "offline", then runs `then`.
void when_offline(sash::test::Scenario& scenario, std::shared_ptr<Progress> progress,
                  std::function<void()> then) {
  // Each round waits 50 ms, looks once and schedules the next round by calling when_offline again.
  // It has no time limit of its own.
  scenario.after(std::chrono::milliseconds(50), [&scenario, progress, then] {
    if (!progress->window) {
      when_offline(scenario, progress, then);
      return;
    }
    // The script returns null until the page is offline, and null is what makes the caller poll
    // again. The violation listener goes in before the invoke call, so a call blocked by the
    // page's content policy would be noticed. The rejection is turned into a string because a
    // refused unknown command is the expected outcome, not a script failure.
    sash::test::evaluate(*progress->window, R"js(
      if (document.documentElement.dataset.state !== 'offline') return null;
      let violated = false;
      document.addEventListener('securitypolicyviolation', () => { violated = true; });
      const bridge = typeof window.__sash?.invoke === 'function';
      const command = bridge
        ? await window.__sash.invoke('no_such_command', {}).then(() => 'resolved', () => 'rejected')
        : 'no bridge';
      return {
        title: document.querySelector('.offline-title').textContent,
        button: document.getElementById('retry').textContent,
        command,
        violated,
      };
    )js",
                         [&scenario, progress, then](sash::Result<nlohmann::json> page) {
                           scenario.check(page.has_value(), "the start page answered");
                           if (page->is_null()) {
                             when_offline(scenario, progress, then);
                             return;
                           }
                           progress->offline_seen = true;
                           progress->offline_page = *page;
                           then();
                         });
  });
}

SASH_SCENARIO(StartPageScheme, ShowsOfflineUntilTheHostedOriginAnswersThenOpensIt) {
  // Listening once and stopping again yields a port number that is known but refuses connections.
  // The start page can then be given its final hosted URL while the origin is still down.
  auto hosted = std::make_shared<LocalHttpServer>();
  if (!hosted->listen()) {
    std::_Exit(2);
  }
  auto progress = std::make_shared<Progress>();
  progress->port = hosted->port();
  progress->hosted_url = hosted->origin() + "/";
  hosted->stop();
  // Routes are kept apart from the listening socket, so this one is ready when the port opens
  // again.
  hosted->route("/", Route{.body = "<!doctype html><title>hosted</title><p>hosted</p>"});

  sash::AppBuilder builder;
  builder.register_async_uri_scheme(
      "corvane-start",
      start_page::start_page_handler([hosted_url = progress->hosted_url] { return hosted_url; }));
  sash::test::run_scenario(
      std::move(builder), sash::test::test_context(progress->hosted_url),
      [hosted, progress](sash::test::Scenario& scenario) {
        const std::pair<std::string_view, std::string_view> query[] = {
            {"to", progress->hosted_url}};
        const std::string start_page =
            "corvane-start://localhost/?" + url::form_urlencoded_serialize(query);
        auto address = url::parse(start_page);
        scenario.check(address.has_value(), "the start-page URL parses");
        auto window =
            sash::WindowBuilder(scenario.app(), "main", sash::WebviewUrl::custom_protocol(*address))
                .on_page_load([progress](const sash::Window& loaded, const url::Url& at,
                                         sash::PageLoadEvent event) {
                  // The window is stored on every event, so polling can begin before the load has
                  // finished. Only finished loads enter the list, in order.
                  progress->window = loaded;
                  if (event == sash::PageLoadEvent::Finished) {
                    progress->finished_loads.emplace_back(at.href());
                  }
                })
                .build();
        scenario.check(window.has_value(), "the window builds");
        when_offline(scenario, progress, [&scenario, hosted, progress] {
          // "rejected" shows that the bridge exists on the start page and that the command was
          // refused there, as opposed to "no bridge". With violated false, the content policy did
          // not stop the call.
          const nlohmann::json expected = {{"title", "Can\u2019t reach corvane"},
                                           {"button", "Try again"},
                                           {"command", "rejected"},
                                           {"violated", false}};
          scenario.check(progress->offline_page == expected,
                         "offline surface: " + progress->offline_page.dump());
          // It must be the same port, because the page already holds the URL built from it.
          scenario.check(hosted->listen(progress->port), "the hosted origin listens again");
          // Nothing here presses the button: the page has to notice by itself that the origin
          // answers and navigate to it.
          scenario.when(
              [progress] {
                return !progress->finished_loads.empty() &&
                       progress->finished_loads.back() == progress->hosted_url;
              },
              [&scenario, hosted, progress] {
                // The condition above needs a non-empty list, so front() is valid here. Comparing
                // rfind(prefix, 0) with 0 is a prefix test.
                scenario.check(progress->finished_loads.front().rfind("corvane-start://", 0) == 0,
                               "the start page loaded first: " + progress->finished_loads.front());
                // The log for "/" holds the probe and then the page load, so only its beginning is
                // compared.
                scenario.check(hosted->methods("/").rfind("HEAD ", 0) == 0,
                               "probed with HEAD: " + hosted->methods("/"));
                sash::test::evaluate(*progress->window, "return document.title;",
                                     [&scenario](sash::Result<nlohmann::json> title) {
                                       scenario.check(title && *title == "hosted",
                                                      "the hosted page shows");
                                       // The scenario passes only in this innermost callback,
                                       // after the offline page, the navigation and the title have
                                       // each been reached.
                                       scenario.pass();
                                     });
              });
        });
      });
}

}  // namespace
}  // namespace corvane::pages_test
