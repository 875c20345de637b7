/*
 * Runs one real application inside a test process and turns the outcome into an exit status.
 * run_scenario prepares a temporary home, builds the app and enters its loop; the setup callback
 * creates the Scenario, arms the time limit and calls the test's start function. The test then
 * advances through main-loop callbacks: polls queued by when and after, page loads from
 * build_and_wait and script results from evaluate. A failed check sets a process-wide flag and
 * asks the app to exit, and the run-event handler turns that flag into status 1 on the Exit event.
 */
#include "tests/engine/support/app_scenario.h"

#include <gtk/gtk.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "framework/access/authority.h"
#include "framework/access/framework_manifests.h"
#include "framework/glib_ptr.h"
#include "framework/loop_state.h"
#include "framework/native.h"
#include "platform/semver/semver.h"

namespace sash::test {
namespace {

// Atomic because check may run on any thread. Nothing clears it, so one failure decides the status
// of the whole process.
std::atomic<bool> check_failed{false};

// _Exit runs no destructors or atexit handlers and need not flush stdio, so both streams are
// flushed first; otherwise the printed reason could be lost.
[[noreturn]] void end_with(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

struct Poll {
  std::function<bool()> ready;
  std::function<void()> then;
};

// Does not delete the Poll: returning G_SOURCE_REMOVE makes GLib call the destroy function given
// in when, after `then` has finished.
gboolean poll_tick(gpointer data) {
  auto* poll = static_cast<Poll*>(data);
  bool done = true;
  // Like the framework's own callbacks: a panic ends the run with status 101.
  detail::guarded([&] {
    done = poll->ready();
    if (done) {
      poll->then();
    }
  });
  return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

// fork() alone would copy a process whose libraries already run threads (the
// engine's allocator holds locks in them); the child re-executes instead. Set
// from an environment: a static initializer could run before GoogleTest's own.
class ReexecutingDeathTests : public ::testing::Environment {
 public:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

[[maybe_unused]] ::testing::Environment* const reexecuting_death_tests =
    ::testing::AddGlobalTestEnvironment(new ReexecutingDeathTests);

// "read_file" becomes "read-file", so commands that differ only in "_" and "-" get the same
// permission name.
std::string permission_name(std::string command) {
  for (char& c : command) {
    if (c == '_') {
      c = '-';
    }
  }
  return command;
}

}  // namespace

void Scenario::pass() {
  app_.exit();
}

void Scenario::check(bool ok, std::string_view what, std::source_location where) {
  if (ok) {
    return;
  }
  std::fprintf(stderr, "scenario check failed at %s:%u: %.*s\n", where.file_name(),
               static_cast<unsigned>(where.line()), static_cast<int>(what.size()), what.data());
  // Set before the exit is requested, so the Exit handler cannot miss it. check itself does not
  // stop its caller.
  check_failed.store(true);
  app_.exit();
}

void Scenario::when(std::function<bool()> ready, std::function<void()> then) {
  // The first poll comes after 20 ms even if `ready` is already true. The source goes on the
  // default main context, which ties the callbacks to the main loop.
  g_timeout_add_full(G_PRIORITY_DEFAULT, 20, poll_tick, new Poll{std::move(ready), std::move(then)},
                     [](gpointer data) { delete static_cast<Poll*>(data); });
}

void Scenario::after(std::chrono::milliseconds delay, std::function<void()> then) {
  // The delay is rounded up to a poll: 50 ms, with ticks near 20, 40 and 60 ms, fires at about 60.
  when([start = std::chrono::steady_clock::now(),
        delay] { return std::chrono::steady_clock::now() - start >= delay; },
       std::move(then));
}

std::string isolate_home() {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/sash-engine-XXXXXX";
  const char* root = mkdtemp(pattern);
  if (root == nullptr) {
    std::fprintf(stderr, "cannot create a temporary home\n");
    end_with(1);
  }
  const std::string home = root;
  // No accessibility bus: nothing in these tests reads it.
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("HOME", home.c_str(), 1);
  for (const char* name :
       {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    const std::string dir = home + "/" + name;
    g_mkdir_with_parents(dir.c_str(), 0700);
    setenv(name, dir.c_str(), 1);
  }
  return home;
}

namespace {

// For "load_page" this makes "allow-load-page" and "deny-load-page"; only the names are rewritten,
// while the command lists keep "load_page".
PermissionManifest manifest_of(const std::vector<std::string>& commands) {
  PermissionManifest manifest;
  for (const std::string& command : commands) {
    const std::string name = permission_name(command);
    manifest.permissions.emplace("allow-" + name,
                                 CommandPermission{"allow-" + name, {command}, {}, {}, {}});
    manifest.permissions.emplace("deny-" + name,
                                 CommandPermission{"deny-" + name, {}, {command}, {}, {}});
  }
  return manifest;
}

}  // namespace

AppContext test_context(std::string_view frontend_url, const std::vector<std::string>& app_commands,
                        const std::map<std::string, std::vector<std::string>>& plugin_commands) {
  ManifestMap manifests = core_manifests();
  manifests.emplace("__app-acl__", manifest_of(app_commands));
  for (const auto& [plugin, commands] : plugin_commands) {
    manifests.emplace(plugin, manifest_of(commands));
  }
  auto frontend = url::parse(frontend_url);
  if (!frontend) {
    std::fprintf(stderr, "test_context: the frontend URL does not parse\n");
    end_with(1);
  }
  AppContext context{
      AppConfiguration{"sash-test", "0.0.1", "dev.sash.engine-test", {}, *frontend, {}},
      PackageDetails{"sash-test", *platform::semver::parse("0.0.1"), "", "", "sash-test"},
      std::nullopt,
      std::make_shared<AccessAuthority>(std::move(manifests), ResolvedAccessTable{}, true),
      AssetProvider{}};
  return context;
}

void run_scenario(AppBuilder builder, AppContext context, std::function<void(Scenario&)> start,
                  ScenarioOptions options, RunEventHandler on_run_event) {
  // Must precede the build, so that whatever the app looks up through these variables from then on
  // lands in the temporary directory.
  isolate_home();
  // An empty slot, since a Scenario needs the App that only setup receives. This function's own
  // reference keeps it alive while the loop runs, so the raw `running` pointers in callbacks stay
  // valid.
  auto scenario = std::make_shared<std::unique_ptr<Scenario>>();
  builder.setup([scenario, start = std::move(start), options](App& app) -> Result<void> {
    *scenario = std::make_unique<Scenario>(app);
    Scenario* running = scenario->get();
    // Armed before `start`, so time spent there counts, though the limit can only fire once the
    // loop is turning.
    running->after(options.timeout, [running] { running->fail("the scenario timed out"); });
    start(*running);
    return {};
  });
  Result<App> app = builder.build(std::move(context));
  if (!app) {
    std::fprintf(stderr, "the app could not be built: %s\n", app.error().message.c_str());
    end_with(1);
  }
  app->run([on_run_event = std::move(on_run_event)](const App& running, const RunEvent& event) {
    if (on_run_event) {
      on_run_event(running, event);
    }
    // Comes after the caller's handler, so a check that fails while that handler sees Exit still
    // gives status 1.
    if (event.kind == RunEvent::Kind::Exit && check_failed.load()) {
      end_with(1);
    }
  });
}

void build_and_wait(Scenario& scenario, WindowBuilder builder, std::function<void(Window)> loaded) {
  auto pending = std::make_shared<std::function<void(Window)>>(std::move(loaded));
  builder.on_page_load([pending](const Window& window, const url::Url&, PageLoadEvent event) {
    if (event == PageLoadEvent::Finished && *pending) {
      // Emptied before the call, so a later load, even one begun inside `run`, finds nothing to
      // run again.
      auto run = std::exchange(*pending, nullptr);
      run(window);
    }
  });
  Result<Window> built = builder.build();
  scenario.check(built.has_value(), built ? "" : "window build failed: " + built.error().message);
}

namespace {

struct Evaluation {
  std::function<void(Result<nlohmann::json>)> done;
};

void deliver_evaluation(GObject* source, GAsyncResult* result, Evaluation& evaluation) {
  GErrorPtr error;
  GObjectPtr<JSCValue> value =
      GObjectPtr<JSCValue>::adopt(webkit_web_view_call_async_javascript_function_finish(
          WEBKIT_WEB_VIEW(source), result, GErrorOut(error)));
  if (!value) {
    evaluation.done(sash::fail(error ? error->message : "the script failed"));
    return;
  }
  // A body without `return` gives undefined, which has no JSON form and is reported as null.
  if (jsc_value_is_undefined(value.get())) {
    evaluation.done(nlohmann::json(nullptr));
    return;
  }
  GCharPtr text(jsc_value_to_json(value.get(), 0));
  if (!text) {
    evaluation.done(nlohmann::json(nullptr));
    return;
  }
  nlohmann::json parsed = nlohmann::json::parse(text.get(), nullptr, false);
  if (parsed.is_discarded()) {
    evaluation.done(sash::fail("the script's value is not JSON"));
    return;
  }
  evaluation.done(std::move(parsed));
}

// Like the framework's own callbacks: a panic in `done` ends the run with 101.
void evaluation_finished(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the object that evaluate released into the callback data, so it is freed on every
  // return path of deliver_evaluation.
  std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
  detail::guarded([&] { deliver_evaluation(source, result, *evaluation); });
}

}  // namespace

void evaluate(const Window& window, const std::string& body,
              std::function<void(Result<nlohmann::json>)> done) {
  // Without a view, `done` runs before evaluate returns; otherwise it runs later from the main
  // loop. Callers must cope with both orders.
  WebKitWebView* view = native_webview(window);
  if (view == nullptr) {
    done(sash::fail("the window is gone"));
    return;
  }
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      evaluation_finished, new Evaluation{std::move(done)});
}

}  // namespace sash::test
