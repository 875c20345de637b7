/*
 * Answers the page's notification commands: the two permission commands at once, and "notify"
 * after the desktop service has replied. For "notify", the options are checked and copied during
 * handle, then a task posted to the main loop hands them to post_notification, whose callback
 * resolves or rejects the page's call. setup must run before the first "notify", since it fills in
 * the product name used as application name and fallback title.
 */
#include "framework/plugins/notification/notification_plugin.h"

#include <chrono>
#include <string>

#include "framework/app.h"
#include "framework/main_thread.h"
#include "framework/plugins/notification/notification_client.h"
#include "framework/plugins/notification/notification_script.h"
#include "platform/log/log.h"

namespace sash::plugins {
namespace {

using namespace std::chrono_literals;

// A service that does not answer by then is treated as absent.
constexpr auto kServiceTimeout = 5s;

// The notification's texts from the command's "options"; fails with the
// message the page gets.
Result<DesktopNotification> read_options(const Invoke& invoke, const std::string& product_name) {
  auto argument = invoke.arg("options");
  if (!argument) {
    return std::unexpected(argument.error());
  }
  const nlohmann::json& options = argument->get();
  if (!options.is_object()) {
    return fail(invoke.invalid_args("options", "expected an object"));
  }
  // The initial values follow the field order app_name, title, body, icon; the page can set only
  // title and body.
  DesktopNotification notification{product_name, "", "", ""};
  for (auto [key, field] : {std::pair{"title", &DesktopNotification::title},
                            std::pair{"body", &DesktopNotification::body}}) {
    auto value = options.find(key);
    // A missing or null entry keeps the empty default, while any other type that is not a string
    // is an error.
    if (value == options.end() || value->is_null()) {
      continue;
    }
    if (!value->is_string()) {
      return fail(invoke.invalid_args("options", std::string("\"") + key + "\" is not a string"));
    }
    notification.*field = value->get<std::string>();
  }
  // For a product named "Notes", {"body": "Hi"} and {"title": "", "body": "Hi"} both show the
  // title "Notes".
  if (notification.title.empty()) {
    notification.title = product_name;
  }
  return notification;
}

class NotificationPlugin : public Plugin {
 public:
  std::string name() const override { return "notification"; }

  std::vector<InitializationScript> initialization_scripts() const override {
    return {InitializationScript{std::string(notification_script()), ScriptFrames::AllFrames}};
  }

  Result<void> setup(App& app) override {
    product_name_ = app.context().configuration.product_name;
    // The package name stands in when the configuration gives no product name.
    if (product_name_.empty()) {
      product_name_ = app.package_info().name;
    }
    return {};
  }

  bool handle(Invoke& invoke) override {
    // The access check already ran: a page that gets here may notify.
    if (invoke.command == "is_permission_granted") {
      invoke.resolver.resolve(true);
      return true;
    }
    if (invoke.command == "request_permission") {
      invoke.resolver.resolve("granted");
      return true;
    }
    if (invoke.command != "notify") {
      // The resolver is left untouched here, because the router rejects a command that no plugin
      // takes.
      return false;
    }
    // Bad options are rejected before anything is posted. Returning true then only says that the
    // command was recognised.
    auto notification = read_options(invoke, product_name_);
    if (!notification) {
      invoke.resolver.reject(notification.error().message);
      return true;
    }
    // The client answers on the main loop, where the request is started too;
    // nothing waits for the service.
    (void)post([notification = std::move(*notification), resolver = invoke.resolver] {
      // The task owns its texts and a copy of the resolver, since invoke may be gone when it runs.
      post_notification(notification, kServiceTimeout, [resolver](Result<std::uint32_t> posted) {
        if (posted) {
          resolver.resolve(nullptr);
          return;
        }
        platform::log::warn("sash",
                            "could not show a desktop notification: " + posted.error().message);
        resolver.reject(posted.error().message);
      });
    });
    return true;
  }

 private:
  // Written once in setup and only read afterwards.
  std::string product_name_;
};

}  // namespace

std::shared_ptr<Plugin> notification_plugin() {
  return std::make_shared<NotificationPlugin>();
}

}  // namespace sash::plugins
