/*
 * Turns a URL's scheme into the desktop's default application for it and launches that application
 * with the URL, reporting each step that fails as an error text.
 */
#include "framework/plugins/opener/open_url.h"

#include <gio/gio.h>

#include <string>

#include "framework/glib_ptr.h"

namespace sash::plugins {

Result<void> open_url(std::string_view url) {
  const std::string text(url);
  // GLib reads the text as a C string and would stop at the first NUL, acting on a shorter URL
  // than the caller passed.
  if (text.find('\0') != std::string::npos) {
    return fail("cannot open a URL that contains a NUL character");
  }
  GCharPtr parsed(g_uri_parse_scheme(text.c_str()));
  if (!parsed) {
    return fail("cannot open a URL without a scheme");
  }
  // Handlers are registered under the lower-case scheme.
  GCharPtr scheme(g_ascii_strdown(parsed.get(), -1));
  auto application =
      GObjectPtr<GAppInfo>::adopt(g_app_info_get_default_for_uri_scheme(scheme.get()));
  if (!application) {
    return fail(std::string("no default application for the scheme \"") + scheme.get() + "\"");
  }
  // A one-element list on the stack: it borrows the characters of text, which outlive the launch
  // call.
  GList uris{const_cast<char*>(text.c_str()), nullptr, nullptr};
  GErrorPtr error;
  if (!g_app_info_launch_uris(application.get(), &uris, nullptr, GErrorOut(error))) {
    return fail(std::string("could not start ") + g_app_info_get_name(application.get()) + ": " +
                (error ? error->message : "unknown error"));
  }
  return {};
}

}  // namespace sash::plugins
