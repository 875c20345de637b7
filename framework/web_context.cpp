/*
 * Builds the web context in two stages: the configured schemes and the application identifier are
 * checked first, and only then are the data manager, the context, the cookie store and the scheme
 * handlers created, so a refused configuration leaves nothing to undo. Each registered scheme
 * carries its own binding, which the context frees. When a page requests such an address,
 * serve_app_scheme uses the binding to find the app's handler.
 */
#include "framework/web_context.h"

#include <algorithm>
#include <array>
#include <string>

#include "framework/loop_state.h"
#include "framework/scheme_request.h"

namespace sash::detail {
namespace {

// Schemes the engine serves itself; an app handler for them would never run
// or would take over pages it must not.
constexpr std::array kReservedSchemes = {"http", "https", "file", "about", "data",
                                         "blob", "ws",    "wss",  "ftp",   "javascript"};

// Both pointers are borrowed. The handler is the element inside config.schemes, not a copy, so
// that container must stay unchanged while the context lives.
struct SchemeBinding {
  AppState* app;
  const UriSchemeHandler* handler;
};

void serve_app_scheme(WebKitURISchemeRequest* request, gpointer data) {
  guarded([request, data] {
    auto* binding = static_cast<SchemeBinding*>(data);
    auto state = std::make_shared<SchemeRequestState>(request);
    (*binding->handler)(binding->app->handle(), read_request(request), UriSchemeResponder(state));
  });
}

void free_binding(gpointer data) {
  delete static_cast<SchemeBinding*>(data);
}

// Accepts a letter followed by lowercase letters, digits, '+', '-' or '.': "my-app" passes, "1app"
// and "App" do not. Refusing capitals also matters for the reserved list, which is compared
// exactly; "HTTP" would not match "http" there.
bool valid_scheme_name(const std::string& scheme) {
  if (scheme.empty() || !g_ascii_isalpha(scheme[0])) {
    return false;
  }
  return std::all_of(scheme.begin(), scheme.end(), [](char c) {
    return g_ascii_islower(c) || g_ascii_isdigit(c) || c == '+' || c == '-' || c == '.';
  });
}

std::string app_directory(const char* base, const std::string& identifier) {
  GCharPtr path(g_build_filename(base, identifier.c_str(), nullptr));
  return path.get();
}

}  // namespace

Result<GObjectPtr<WebKitWebContext>> create_web_context(AppState& app) {
  for (const auto& [scheme, handler] : app.config.schemes) {
    if (!valid_scheme_name(scheme)) {
      return fail("invalid URL scheme name \"" + scheme + "\"");
    }
    if (std::find(kReservedSchemes.begin(), kReservedSchemes.end(), scheme) !=
        kReservedSchemes.end()) {
      return fail("the URL scheme \"" + scheme + "\" cannot be registered");
    }
  }
  const std::string& identifier = app.context.configuration.identifier;
  // The identifier becomes a single directory name below the user's data and cache directories. An
  // empty one would name the base directory itself, and ".." its parent.
  if (identifier.empty() || identifier.find('/') != std::string::npos || identifier == "." ||
      identifier == "..") {
    return fail("invalid application identifier \"" + identifier + "\"");
  }
  const std::string data_dir = app_directory(g_get_user_data_dir(), identifier);
  const std::string cache_dir = app_directory(g_get_user_cache_dir(), identifier);
  GObjectPtr<WebKitWebsiteDataManager> data = GObjectPtr<WebKitWebsiteDataManager>::adopt(
      webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                      "base-cache-directory", cache_dir.c_str(), nullptr));
  GObjectPtr<WebKitWebContext> context = GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(data.get()));
  // Cookies stay in memory unless a storage file is set; the base data directory alone does not
  // make them persistent.
  GCharPtr cookies(g_build_filename(data_dir.c_str(), "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context.get()),
                                               cookies.get(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  // The loop variables refer to the container's elements, so the address of the handler is still
  // valid after the loop ends.
  for (const auto& [scheme, handler] : app.config.schemes) {
    webkit_web_context_register_uri_scheme(context.get(), scheme.c_str(), serve_app_scheme,
                                           new SchemeBinding{&app, &handler}, free_binding);
    // Secure, so that its pages are secure contexts (crypto.randomUUID and friends).
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  }
  return context;
}

}  // namespace sash::detail
