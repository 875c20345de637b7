#pragma once

// Fatal internal failures. `panic` runs the installed hook, then unwinds to the
// thread's boundary (main, a worker task, a framework trampoline), where
// `catch_panic` stops it. Any other exception that reaches a boundary is
// reported there as a panic with its text. Expected failures are
// std::expected, never panics.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// What a hook receives; the views live only for the duration of the call.
struct PanicInfo {
  std::string_view message;
  std::string_view file;
  std::uint32_t line;
  std::uint32_t column;
  std::string_view thread_name;
};

using PanicHook = std::function<void(const PanicInfo&)>;

// The exception that carries a panic to the thread's boundary.
class Panic : public std::exception {
 public:
  explicit Panic(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const noexcept { return message_; }

 private:
  std::string message_;
};

[[noreturn]] void panic(std::string message,
                        std::source_location where = std::source_location::current());

// Replaces the installed hook. Thread-safe.
void set_panic_hook(PanicHook hook);

// Runs the installed hook for a panic with `message` at `where` on this
// thread. Inside a hook it does nothing: a failing hook must not recurse.
void report_panic(std::string_view message, std::source_location where) noexcept;

// Returns the installed hook and puts the default one back, so that a new hook
// can keep and call the previous one.
PanicHook take_panic_hook();

// Writes "thread '<name>' panicked at <file>:<line>:<column>:" and the message
// to standard error.
void default_panic_hook(const PanicInfo& info);

// "main" on the process's first thread, else the thread's name, else "<unnamed>".
std::string current_thread_name();

namespace detail {

// A copy of `text`, or an empty text when there is no memory for one.
inline std::optional<std::string> panic_text(std::string_view text) noexcept {
  try {
    return std::string(text);
  } catch (...) {
    return std::string();
  }
}

}  // namespace detail

// Runs `body`; returns the panic's message if it panicked. Another exception
// is reported like a panic at `where`, with its what() or "unknown exception",
// and that text is returned. For thread boundaries and callbacks that C code
// calls: nothing may unwind through them, so the report is made while the
// exception is alive and the returned text is empty when it cannot be copied.
template <class F>
std::optional<std::string> catch_panic(
    F&& body, std::source_location where = std::source_location::current()) noexcept {
  try {
    std::forward<F>(body)();
    return std::nullopt;
  } catch (const Panic& p) {
    return detail::panic_text(p.message());
  } catch (const std::exception& e) {
    report_panic(e.what(), where);
    return detail::panic_text(e.what());
  } catch (...) {
    report_panic("unknown exception", where);
    return detail::panic_text("unknown exception");
  }
}

}  // namespace platform
