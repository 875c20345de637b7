#pragma once

// Owning holders for GLib-allocated memory and GObjects, so that no code path
// unrefs or frees by hand.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace sash {

// A strong reference to a GObject. `adopt` takes over a reference the caller
// owns (the result of a *_new call); `ref` adds one (a borrowed pointer).
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() noexcept = default;
  static GObjectPtr adopt(T* object) noexcept { return GObjectPtr(object); }
  static GObjectPtr ref(T* object) noexcept {
    if (object != nullptr) {
      g_object_ref(object);
    }
    return GObjectPtr(object);
  }
  // A floating reference (a fresh GtkWidget) becomes a full one.
  static GObjectPtr ref_sink(T* object) noexcept {
    if (object != nullptr) {
      g_object_ref_sink(object);
    }
    return GObjectPtr(object);
  }

  GObjectPtr(const GObjectPtr& other) noexcept : object_(other.object_) {
    if (object_ != nullptr) {
      g_object_ref(object_);
    }
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() { reset(); }

  void reset() noexcept {
    if (T* old = std::exchange(object_, nullptr)) {
      g_object_unref(old);
    }
  }
  // Gives the reference back to the caller.
  T* release() noexcept { return std::exchange(object_, nullptr); }

  T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  explicit GObjectPtr(T* object) noexcept : object_(object) {}
  T* object_ = nullptr;
};

struct GFreeDeleter {
  void operator()(void* memory) const noexcept { g_free(memory); }
};

// Memory from g_malloc/g_strdup and friends.
template <class T>
using GFreePtr = std::unique_ptr<T, GFreeDeleter>;
using GCharPtr = GFreePtr<char>;

// A NULL-terminated string array from g_strsplit and friends.
struct GStrvDeleter {
  void operator()(char** strv) const noexcept { g_strfreev(strv); }
};
using GStrvPtr = std::unique_ptr<char*, GStrvDeleter>;

struct GErrorDeleter {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// Out-parameter adaptor: `g_call(..., GErrorOut(error))`.
class GErrorOut {
 public:
  explicit GErrorOut(GErrorPtr& target) noexcept : target_(target) {}
  ~GErrorOut() { target_.reset(raw_); }
  GErrorOut(const GErrorOut&) = delete;
  GErrorOut& operator=(const GErrorOut&) = delete;
  operator GError**() noexcept { return &raw_; }

 private:
  GErrorPtr& target_;
  GError* raw_ = nullptr;
};

struct GBytesDeleter {
  void operator()(GBytes* bytes) const noexcept { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;

struct GVariantDeleter {
  void operator()(GVariant* variant) const noexcept { g_variant_unref(variant); }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantDeleter>;

struct GMainLoopDeleter {
  void operator()(GMainLoop* loop) const noexcept { g_main_loop_unref(loop); }
};
using GMainLoopPtr = std::unique_ptr<GMainLoop, GMainLoopDeleter>;

struct GMainContextDeleter {
  void operator()(GMainContext* context) const noexcept { g_main_context_unref(context); }
};
using GMainContextPtr = std::unique_ptr<GMainContext, GMainContextDeleter>;

struct GSourceDeleter {
  void operator()(GSource* source) const noexcept { g_source_unref(source); }
};
using GSourcePtr = std::unique_ptr<GSource, GSourceDeleter>;

struct GHashTableDeleter {
  void operator()(GHashTable* table) const noexcept { g_hash_table_unref(table); }
};
using GHashTablePtr = std::unique_ptr<GHashTable, GHashTableDeleter>;

}  // namespace sash
