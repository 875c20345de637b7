#pragma once

// Owning handles for the GLib objects the page tests create.

#include <glib-object.h>

#include <memory>

namespace corvane::pages_test {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectHandle = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorHandle = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharHandle = std::unique_ptr<char, GFree>;

}  // namespace corvane::pages_test
