/*
 * Serves test pages and collects their reports through one custom scheme handler, and drives an
 * app from build to process exit. The plugins, pages and permissions are gathered first; run then
 * builds the app, whose setup grants the permissions, calls the scenario and starts a polling
 * timer. The timer asks the app to exit once the scenario is done or late, and the exit event
 * prints the result and ends the process. The handler and the setup step both hold a pointer to
 * the harness, so it has to outlive the app.
 */
#include "tests/engine/plugins/support/app_harness.h"

#include <glib.h>

#include <cstdlib>
#include <iostream>

#include "framework/access/framework_manifests.h"
#include "platform/semver/semver.h"
#include "platform/url/url.h"

namespace sash::testing {
namespace {

constexpr const char* kScheme = "sash-test";
constexpr guint kPollMs = 20;

// The authority in test_context gets the manifests of all three plugins on top of the core ones,
// whether or not a scenario installs those plugins.
ManifestMap all_manifests() {
  ManifestMap manifests = core_manifests();
  manifests.emplace("notification", notification_manifest());
  manifests.emplace("opener", opener_manifest());
  manifests.emplace("window-state", window_state_manifest());
  return manifests;
}

// The access table starts empty, so what the pages may use beyond it comes from the capability
// that run adds during setup. The URL and version results are dereferenced unchecked, so these
// literals must stay parseable.
AppContext test_context() {
  AppConfiguration configuration{"corvane-test",
                                 "0.1.3",
                                 "com.example.plugins",
                                 {},
                                 *url::parse("sash-test://localhost/"),
                                 {}};
  PackageDetails package{"corvane-test", *platform::semver::parse("0.1.3"), "", "", ""};
  return AppContext{std::move(configuration), std::move(package), std::nullopt,
                    std::make_shared<AccessAuthority>(all_manifests(), ResolvedAccessTable{},
                                                      /*check_app_commands=*/true),
                    AssetProvider{}};
}

// Differs from 0 and from EXIT_FAILURE, so a parent process can tell a timeout from a failed
// build.
constexpr int kTimedOutStatus = 3;

}  // namespace

AppHarness::AppHarness() {
  builder_.register_async_uri_scheme(
      kScheme, [this](const App&, UriSchemeRequest request, UriSchemeResponder responder) {
        const std::string prefix = url("");
        std::string path = request.uri.substr(prefix.size());
        if (path.starts_with("/report?")) {
          auto text = url::percent_decode(path.substr(std::string_view("/report?").size()));
          // With exceptions turned off, malformed JSON becomes a discarded value that is still
          // stored, so it counts in reports().
          reports_.push_back(nlohmann::json::parse(text, nullptr, false));
          responder.respond({204, {{"Access-Control-Allow-Origin", "*"}}, ""});
          return;
        }
        auto page = pages_.find(path);
        if (page == pages_.end()) {
          responder.respond({404, {{"Content-Type", "text/plain"}}, "no such page"});
          return;
        }
        responder.respond({200, {{"Content-Type", "text/html; charset=utf-8"}}, page->second});
      });
}

AppHarness& AppHarness::plugin(std::shared_ptr<Plugin> plugin) {
  builder_.plugin(std::move(plugin));
  return *this;
}

AppHarness& AppHarness::page(std::string path, std::string html) {
  // A second page at the same path replaces the first.
  pages_[std::move(path)] = std::move(html);
  return *this;
}

AppHarness& AppHarness::grant(std::vector<std::string> permissions) {
  // Replaces the list of an earlier call, so a scenario passes all its permissions at once.
  permissions_ = std::move(permissions);
  return *this;
}

void AppHarness::run(std::function<void(App&)> ready, std::function<bool()> done,
                     std::function<nlohmann::json()> observed, std::chrono::milliseconds timeout) {
  // Shared by the setup step, the timer and the exit handler. The app is optional because it is
  // known only once setup runs.
  struct Run {
    std::function<bool()> done;
    std::function<nlohmann::json()> observed;
    std::chrono::steady_clock::time_point deadline;
    bool timed_out = false;
    std::optional<App> app;
  };
  // The deadline is fixed before the build, so building and setup use up part of the timeout.
  auto state =
      std::make_shared<Run>(Run{std::move(done), std::move(observed),
                                std::chrono::steady_clock::now() + timeout, false, std::nullopt});
  builder_.setup([this, ready = std::move(ready), state](App& app) -> Result<void> {
    if (!permissions_.empty()) {
      auto capability = CapabilityRecord::start("plugin-tests");
      capability.add_window("*");
      for (const std::string& permission : permissions_) {
        capability.add_permission(permission);
      }
      // Returning the error here leaves ready uncalled and the timer unset.
      if (auto added = app.authority().add_capability(capability); !added) {
        return added;
      }
    }
    // Must be set before the timer is added, because the timer calls exit through it.
    state->app = app;
    ready(app);
    // The timer gets a plain pointer; the closures that hold the shared state keep it alive while
    // the app runs.
    g_timeout_add(
        kPollMs,
        [](gpointer data) -> gboolean {
          auto* run = static_cast<Run*>(data);
          const bool expired = std::chrono::steady_clock::now() >= run->deadline;
          if (!run->done() && !expired) {
            return G_SOURCE_CONTINUE;
          }
          // Asks once more when the deadline has passed, so a condition that holds by then counts
          // as success and not as a timeout.
          run->timed_out = expired && !run->done();
          run->app->exit();
          return G_SOURCE_REMOVE;
        },
        state.get());
    return {};
  });
  auto built = builder_.build(test_context());
  if (!built) {
    std::cerr << "the app could not be built: " << built.error().message << "\n";
    std::_Exit(EXIT_FAILURE);
  }
  built->run([state](const App&, const RunEvent& event) {
    if (event.kind == RunEvent::Kind::Exit) {
      // The flush is needed because _Exit ends the process without flushing streams or running
      // destructors.
      std::cout << state->observed().dump() << "\n" << std::flush;
      std::_Exit(state->timed_out ? kTimedOutStatus : 0);
    }
  });
}

}  // namespace sash::testing
