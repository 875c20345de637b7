// The app-level scenarios of the plugin engine tests, one per process:
// `plugin_app_scenarios <scenario>` runs a real App with the plugins and
// prints what it observed as one JSON line (see support/app_harness.h).

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string_view>

#include "framework/native.h"
#include "framework/plugins/notification/notification_client.h"
#include "framework/plugins/notification/notification_plugin.h"
#include "framework/plugins/opener/opener_plugin.h"
#include "framework/plugins/window_state/window_state_plugin.h"
#include "platform/log/log.h"
#include "tests/engine/plugins/support/app_harness.h"
#include "tests/engine/plugins/support/fake_notification_service.h"
#include "tests/engine/plugins/support/main_loop.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using sash::App;
using sash::testing::AppHarness;
using sash::testing::kReportScript;

// Warnings and errors go to standard error, where the tests read them.
class StderrLogger : public platform::log::Logger {
 public:
  // Graver levels compare lower, so this keeps Error and Warn and drops the chattier ones.
  bool enabled(const platform::log::Metadata& metadata) const override {
    return metadata.level <= platform::log::Level::Warn;
  }
  // The tests search for this exact layout, such as "WARN sash: could not show a desktop
  // notification", so changing it breaks them.
  void log(const platform::log::Record& record) override {
    std::cerr << platform::log::level_name(record.level) << " " << record.target << ": "
              << record.message << "\n";
  }
  void flush() override { std::cerr.flush(); }
};

// The parse result is used unchecked, so the path must give a valid URL with the harness's prefix.
sash::WebviewUrl page_url(const std::string& path) {
  return sash::WebviewUrl::custom_protocol(*url::parse(AppHarness::url(path)));
}

const std::vector<std::string> kNotificationPermissions = {
    "notification:allow-notify", "notification:allow-is-permission-granted",
    "notification:allow-request-permission"};

// A target="_blank" click goes to the window's new-window handler; the
// opener's page command stays refused without a grant.
[[noreturn]] void links() {
  AppHarness harness;
  // Shared, because the window's handler fills it while the two later callbacks of run read it.
  auto new_windows = std::make_shared<std::vector<std::string>>();
  // kReportScript comes first because the page's own script calls report(). No grant is given
  // here, so the invoke must end in its rejection branch.
  harness.plugin(sash::plugins::opener_plugin()).page("/links", std::string(kReportScript) + R"html(
<a id="blank" target="_blank" href="https://example.com/blank-target">open</a>
<script>
  addEventListener('click', (event) => report({clickDefaultPrevented: event.defaultPrevented}));
  window.__sash.invoke('plugin:opener|open_url', {url: 'https://example.com/via-command'}).then(
    () => report({command: 'resolved'}),
    (error) => report({command: 'rejected', error: String(error)}));
</script>)html");
  // The first callback sets the app up, the second is asked until it returns true, the third
  // builds the JSON to print, and the last argument limits the wait. Here two reports are needed,
  // one from the click and one from the command, in whichever order they come.
  harness.run(
      [new_windows](App& app) {
        auto built = sash::WindowBuilder(app, "main", page_url("/links"))
                         .on_new_window(
                             [new_windows](const url::Url& target, const sash::NewWindowFeatures&) {
                               // The target is only recorded; denying keeps a second window from
                               // opening.
                               new_windows->emplace_back(target.href());
                               return sash::NewWindowResponse::deny();
                             })
                         .on_page_load([](const sash::Window& window, const url::Url&,
                                          sash::PageLoadEvent event) {
                           // The link can be clicked only once the page has been parsed, so the
                           // click waits for the finished load.
                           if (event == sash::PageLoadEvent::Finished) {
                             (void)window.eval("document.getElementById('blank').click()");
                           }
                         })
                         .build();
        // After a failed build the end condition can't come true, so the run goes on to its time
        // limit with this message as the explanation.
        if (!built) {
          std::cerr << built.error().message << "\n";
        }
      },
      [&harness, new_windows] { return !new_windows->empty() && harness.reports().size() >= 2; },
      [&harness, new_windows] {
        return json{{"new_windows", *new_windows}, {"reports", harness.reports()}};
      },
      10s);
}

// With a grant, the opener's page command opens web and mail addresses and
// refuses every other scheme.
[[noreturn]] void open_command() {
  AppHarness harness;
  // The page awaits its four calls in turn and sends a single report with all the outcomes. The
  // call without a url checks that a missing argument rejects the promise instead of leaving it
  // pending.
  harness.plugin(sash::plugins::opener_plugin())
      .grant({"opener:allow-open-url"})
      .page("/open", std::string(kReportScript) + R"html(
<script>
  const open = (url) => window.__sash.invoke('plugin:opener|open_url', {url}).then(
    () => 'resolved', (error) => 'rejected: ' + String(error));
  (async () => {
    report({
      https: await open('https://example.com/from-command'),
      file: await open('file:///etc/passwd'),
      custom: await open('corvane-start://localhost/'),
      missing: await window.__sash.invoke('plugin:opener|open_url', {}).then(
        () => 'resolved', (error) => 'rejected: ' + String(error)),
    });
  })();
</script>)html");
  harness.run([](App& app) { (void)sash::WindowBuilder(app, "main", page_url("/open")).build(); },
              [&harness] { return !harness.reports().empty(); },
              [&harness] { return harness.reports().front(); }, 10s);
}

// Each notification is awaited before the next is made, so the service gets them in a fixed order:
// titled, untitled, direct. The direct call goes around the page's Notification object to the
// command itself, which shows whether the command is refused without a grant and not just the page
// object. shown() settles on either event, so a failure becomes text in the report and does not
// stop the script.
constexpr const char* kNotifyPage = R"html(
<script>
  const shown = (notification) => new Promise((resolve) => {
    notification.onshow = () => resolve('show');
    notification.onerror = (event) => resolve('error: ' + String(event.error));
  });
  (async () => {
    const permission = await Notification.requestPermission();
    const result = {permission, current: Notification.permission};
    result.titled = await shown(new Notification('Build finished', {body: 'All checks passed'}));
    result.untitled = await shown(new Notification(''));
    result.direct = await window.__sash.invoke('plugin:notification|notify',
                                               {options: {title: 'Direct', body: 'call'}})
        .then(() => 'resolved', (error) => 'rejected: ' + String(error));
    report(result);
  })();
</script>)html";

// The page-side Notification through the plugin's commands, with or without
// the grant.
[[noreturn]] void notify(bool granted) {
  AppHarness harness;
  harness.plugin(sash::plugins::notification_plugin())
      .page("/notify", std::string(kReportScript) + kNotifyPage);
  // The page is the same in both cases; the grant alone decides between "granted" and "denied".
  if (granted) {
    harness.grant(kNotificationPermissions);
  }
  harness.run([](App& app) { (void)sash::WindowBuilder(app, "main", page_url("/notify")).build(); },
              [&harness] { return !harness.reports().empty(); },
              [&harness] { return harness.reports().front(); }, 15s);
}

// Nothing is awaited between the twelve, so they are all pending at once. Only failures are
// reported, which makes the first report the moment the first notification gave up.
constexpr const char* kFloodPage = R"html(
<script>
  for (let i = 0; i < 12; ++i) {
    const notification = new Notification('Message ' + i);
    notification.onerror = (event) => report({error: String(event.error)});
  }
</script>)html";

// A dozen notifications to a service that never answers, then a new window
// built from a worker task, as a menu's New Window does.
[[noreturn]] void notify_then_new_window() {
  // The service has to be on the bus before the page posts, or the notifications would fail at
  // once for want of a service and never hang.
  sash::testing::FakeNotificationService service(
      sash::testing::FakeNotificationService::Mode::Silent);
  if (!service.error().empty()) {
    std::cerr << service.error() << "\n";
    // The failure status and the text on standard error are what the calling test gets to see.
    std::_Exit(EXIT_FAILURE);
  }
  // Times of the three events, each empty until it has happened. The mutex is needed because the
  // worker task writes built while the end condition reads it.
  struct Observed {
    std::mutex mutex;
    std::optional<std::chrono::steady_clock::time_point> flooded;
    std::optional<std::chrono::steady_clock::time_point> built;
    std::optional<std::chrono::steady_clock::time_point> first_error;
  };
  auto observed = std::make_shared<Observed>();
  // The App is first available inside the setup callback, which copies it here so that the end
  // condition can spawn a task on it.
  auto app_handle = std::make_shared<std::optional<App>>();
  AppHarness harness;
  harness.plugin(sash::plugins::notification_plugin())
      .grant(kNotificationPermissions)
      .page("/flood", std::string(kReportScript) + kFloodPage)
      .page("/", "<p>window</p>");
  // Milliseconds from the flood to the given event, or -1 if it has not happened; a window built
  // 140 ms after the flood gives 140. The caller must hold the mutex. Reading flooded unchecked
  // works because the other two times are set only after it.
  auto since_flood = [observed](const auto& time) {
    return time ? std::chrono::duration_cast<std::chrono::milliseconds>(*time - *observed->flooded)
                      .count()
                : -1;
  };
  harness.run(
      [app_handle](App& app) {
        *app_handle = app;
        (void)sash::WindowBuilder(app, "main", page_url("/flood")).build();
      },
      [&harness, &service, app_handle, observed] {
        // This also covers the spawn below; the task takes the same mutex on its own thread, and
        // only after its window is built.
        std::lock_guard lock(observed->mutex);
        if (!observed->flooded) {
          // With a 0 ms wait this only looks, so the main loop that carries the notifications is
          // not held up. The window is not started until all twelve have reached the service, so
          // it is built while they hang.
          if (service.wait_for(12, 0ms).size() < 12) {
            return false;
          }
          // Setting this closes the branch, so exactly one window task is spawned however often
          // the condition is asked again.
          observed->flooded = std::chrono::steady_clock::now();
          (*app_handle)->spawn([app = **app_handle, observed] {
            // Built before the lock is taken: holding the mutex during the build would block the
            // end condition, and with it the main loop.
            auto built = sash::WindowBuilder(app, "window-1", page_url("/")).build();
            std::lock_guard lock(observed->mutex);
            if (built) {
              observed->built = std::chrono::steady_clock::now();
            }
          });
        }
        // The time is when the condition first sees a report, which may be slightly after the page
        // sent it.
        if (!observed->first_error && !harness.reports().empty()) {
          observed->first_error = std::chrono::steady_clock::now();
        }
        // Both events are needed, whichever comes first; the test compares their times afterwards.
        return observed->built && observed->first_error;
      },
      [&harness, observed, since_flood] {
        std::lock_guard lock(observed->mutex);
        return json{{"built_ms", since_flood(observed->built)},
                    {"first_error_ms", since_flood(observed->first_error)},
                    {"reports", harness.reports()}};
      },
      30s);
}

// Notifications while the session bus takes the connection but never
// answers: each gives up on its own deadline.
[[noreturn]] void notify_over_a_silent_bus() {
  // No App is involved here: the posts go straight to the client, and run_until drives the main
  // loop in its place.
  std::vector<std::string> answers;
  for (int i = 0; i < 3; ++i) {
    // All three are posted before the loop runs, so they wait on the same silent bus together.
    // Their 500 ms deadlines lie far below the 10 s limit of the wait.
    sash::plugins::post_notification(
        {"corvane-test", "Message", "", ""}, 500ms, [&answers](sash::Result<std::uint32_t> posted) {
          answers.push_back(posted ? "posted" : posted.error().message);
        });
  }
  (void)sash::testing::run_until([&answers] { return answers.size() == 3; }, 10s);
  // The flush is needed because std::_Exit writes out no buffered streams; without it the test
  // could read an empty result.
  std::cout << json{{"answers", answers}}.dump() << "\n" << std::flush;
  std::_Exit(0);
}

// The session bus takes the connection and never finishes the handshake;
// then it is back at the address in CORVANE_TEST_WORKING_BUS with a service
// on it. The first attempt is given up on its own bound, well before the
// first notification's deadline, and a later notification connects anew.
[[noreturn]] void notify_after_the_bus_recovers() {
  const char* working_bus = std::getenv("CORVANE_TEST_WORKING_BUS");
  // Waits for the answer for at most 15 s, even if the notification's own deadline is later. For
  // the first post, with 60 s, a time-out message therefore proves that the connection attempt has
  // a shorter bound of its own; otherwise the result is "no answer".
  auto post = [](const char* title, std::chrono::milliseconds timeout) {
    std::optional<std::string> answer;
    sash::plugins::post_notification({"corvane-test", title, "", ""}, timeout,
                                     [&answer](sash::Result<std::uint32_t> posted) {
                                       answer = posted ? "posted" : posted.error().message;
                                     });
    (void)sash::testing::run_until([&answer] { return answer.has_value(); },
                                   std::min<std::chrono::milliseconds>(timeout, 15s));
    return answer.value_or("no answer");
  };
  // This runs against the silent bus from the environment. The address is switched only after it
  // has ended, so the second post can succeed only by making a new connection.
  const std::string first = post("First", 60s);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", working_bus != nullptr ? working_bus : "", 1);
  // Built after the switch, because it must be on the bus that the second post will reach.
  sash::testing::FakeNotificationService service;
  const std::string second = post("Second", 5s);
  // No wait is needed: if the second post was answered, the service has already taken it.
  const auto received = service.wait_for(1, 0ms);
  std::cout << json{{"first", first},
                    {"second", second},
                    {"service", service.error()},
                    {"received", received.empty() ? "" : received.front().title}}
                   .dump()
            << "\n"
            << std::flush;
  std::_Exit(0);
}

struct Geometry {
  int width, height, x, y;
};

// All four values stay 0 when no window has the label.
Geometry geometry_of(const App& app, const std::string& label) {
  Geometry geometry{0, 0, 0, 0};
  if (auto window = app.window(label)) {
    GtkWindow* native = sash::native_window(*window);
    // The size leaves out the window manager's frame and the position is in the terms of
    // gtk_window_move, so both compare directly with what window_state asks for.
    gtk_window_get_size(native, &geometry.width, &geometry.height);
    gtk_window_get_position(native, &geometry.x, &geometry.y);
  }
  return geometry;
}

json to_json(const Geometry& geometry) {
  return {
      {"width", geometry.width}, {"height", geometry.height}, {"x", geometry.x}, {"y", geometry.y}};
}

// The work area of the monitor the window is on.
json work_area_of(const App& app, const std::string& label) {
  auto window = app.window(label);
  if (!window) {
    // A null result tells the test that there was no monitor to ask about, which differs from a
    // work area of size 0.
    return nullptr;
  }
  GtkWidget* widget = GTK_WIDGET(sash::native_window(*window));
  // A widget has no GdkWindow until it is realized, and the monitor is looked up by that window.
  GdkWindow* surface = gtk_widget_get_window(widget);
  if (surface == nullptr) {
    return nullptr;
  }
  GdkRectangle area;
  gdk_monitor_get_workarea(
      gdk_display_get_monitor_at_window(gtk_widget_get_display(widget), surface), &area);
  return {{"width", area.width}, {"height", area.height}};
}

// False for an unknown label too, so it can be asked before the window exists.
bool mapped(const App& app, const std::string& label) {
  auto window = app.window(label);
  return window && gtk_widget_get_mapped(GTK_WIDGET(sash::native_window(*window)));
}

// One run of an app with the window-state plugin and the shell's kind of
// filter. "save" moves and resizes main and a popup, then exits; "restore"
// only looks at where they came up.
[[noreturn]] void window_state(bool move) {
  sash::plugins::window_state::WindowStateOptions options;
  // True means that the plugin handles the window. The popup's label starts with the prefix, so
  // its geometry must be neither saved nor restored.
  options.filter = [](std::string_view label) { return !label.starts_with("external-popup-"); };
  AppHarness harness;
  harness.plugin(sash::plugins::window_state_plugin(std::move(options))).page("/", "<p>window</p>");
  // Start of the settling time, set in both modes; with "restore" nothing is moved but the wait is
  // the same.
  auto moved_at = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
  auto app_handle = std::make_shared<std::optional<App>>();
  auto loaded = std::make_shared<bool>(false);
  harness.run(
      [app_handle, loaded](App& app) {
        *app_handle = app;
        for (const char* label : {"main", "external-popup-main-1"}) {
          sash::WindowBuilder builder(app, label, page_url("/"));
          // A size unlike the 910 x 690 set later, so a restored window can be told from one that
          // came up with its defaults.
          builder.inner_size(640, 480);
          // The label is a plain char pointer, and == on two of those would compare addresses, not
          // text.
          if (std::string_view(label) == "main") {
            // Once true the flag stays true, so the start of another load does not reset it.
            builder.on_page_load(
                [loaded](const sash::Window&, const url::Url&, sash::PageLoadEvent event) {
                  *loaded = *loaded || event == sash::PageLoadEvent::Finished;
                });
          }
          (void)builder.build();
        }
      },
      [app_handle, moved_at, move, loaded] {
        const App& app = **app_handle;
        // Windows are moved only after both are on screen and main's page has loaded, so the
        // changes don't mix with the first placement.
        if (!mapped(app, "main") || !mapped(app, "external-popup-main-1") || !*loaded) {
          return false;
        }
        if (!moved_at->has_value()) {
          if (move) {
            // Both windows get the same change, so that the filter alone makes the difference in
            // what is saved.
            for (const char* label : {"main", "external-popup-main-1"}) {
              GtkWindow* native = sash::native_window(*app.window(label));
              gtk_window_resize(native, 910, 690);
              gtk_window_move(native, 120, 130);
            }
          }
          *moved_at = std::chrono::steady_clock::now();
        }
        // Resizes and moves are requests that the window manager carries out later. The 800 ms
        // give them time to take effect before the geometry is read and the app exits; on the pass
        // that sets moved_at this is still false.
        return std::chrono::steady_clock::now() - **moved_at > 800ms;
      },
      [app_handle, loaded] {
        const App& app = **app_handle;
        return json{{"main", to_json(geometry_of(app, "main"))},
                    {"popup", to_json(geometry_of(app, "external-popup-main-1"))},
                    {"main_loaded", *loaded},
                    {"main_work_area", work_area_of(app, "main")}};
      },
      15s);
}

}  // namespace

int main(int argc, char** argv) {
  // Static, because the logger is registered for the rest of the process.
  static StderrLogger logger;
  (void)platform::log::set_logger(logger);
  platform::log::set_max_level(platform::log::LevelFilter::Warn);
  // Without an argument the name is empty, matches no branch and ends in the error at the bottom.
  const std::string_view scenario = argc > 1 ? argv[1] : "";
  // The scenario functions do not return, so the branches need no else and the code below them is
  // reached only for an unknown name.
  if (scenario == "links") {
    links();
  }
  if (scenario == "open-command") {
    open_command();
  }
  if (scenario == "notify") {
    notify(true);
  }
  if (scenario == "notify-refused") {
    notify(false);
  }
  if (scenario == "notify-then-new-window") {
    notify_then_new_window();
  }
  if (scenario == "notify-over-a-silent-bus") {
    notify_over_a_silent_bus();
  }
  if (scenario == "notify-after-the-bus-recovers") {
    notify_after_the_bus_recovers();
  }
  if (scenario == "window-state-save") {
    window_state(true);
  }
  if (scenario == "window-state-restore") {
    window_state(false);
  }
  std::cerr << "unknown scenario \"" << scenario << "\"\n";
  return 2;
}
