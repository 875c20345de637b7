/*
 * Runs a callable on one pthread with a chosen stack size, which std::thread offers no way to set,
 * and waits for it. The caller owns the shared ThreadState and the new thread borrows it through a
 * raw pointer until the join. Creation errors travel back as error codes and a panic in the body
 * as an outcome; run_context_thread_or_exit turns either into the end of the process.
 */
#include "src/main/context_thread.h"

#include <pthread.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "platform/panic/panic.h"

namespace corvane {
namespace {

// The new thread writes `panicked` and the creator reads it only after pthread_join, which orders
// the two, so no atomic is needed.
struct ThreadState {
  std::function<void()> body;
  bool panicked = false;
};

extern "C" void* context_thread_main(void* raw) {
  auto* state = static_cast<ThreadState*>(raw);
  // A literal, so NUL-terminated; nothing here may allocate and throw.
  pthread_setname_np(pthread_self(), CONTEXT_THREAD_NAME.data());
  state->panicked = platform::catch_panic(state->body).has_value();
  return nullptr;
}

// Owns a pthread attribute object for the length of one thread creation.
class ThreadAttributes {
 public:
  ThreadAttributes() : status_(pthread_attr_init(&attr_)) {}
  ~ThreadAttributes() {
    // A failed init leaves nothing to destroy.
    if (status_ == 0) {
      pthread_attr_destroy(&attr_);
    }
  }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;

  int status() const { return status_; }
  pthread_attr_t* get() { return &attr_; }

 private:
  pthread_attr_t attr_{};
  int status_;
};

}  // namespace

std::expected<ContextThreadOutcome, std::error_code> run_on_context_thread(
    std::function<void()> body) {
  ThreadAttributes attributes;
  if (attributes.status() != 0) {
    // The pthread calls return the error number instead of setting errno, so it goes straight into
    // the error code.
    return std::unexpected(std::error_code(attributes.status(), std::generic_category()));
  }
  if (int rc = pthread_attr_setstacksize(attributes.get(), CONTEXT_THREAD_STACK_BYTES); rc != 0) {
    return std::unexpected(std::error_code(rc, std::generic_category()));
  }
  auto state = std::make_unique<ThreadState>();
  state->body = std::move(body);
  pthread_t thread;
  if (int rc = pthread_create(&thread, attributes.get(), context_thread_main, state.get());
      rc != 0) {
    return std::unexpected(std::error_code(rc, std::generic_category()));
  }
  // Has to come before `state` goes out of scope, since the thread still uses it.
  pthread_join(thread, nullptr);
  return state->panicked ? ContextThreadOutcome::Panicked : ContextThreadOutcome::Finished;
}

void run_context_thread_or_exit(std::function<void()> body) {
  auto outcome = run_on_context_thread(std::move(body));
  if (!outcome) {
    platform::panic("unable to create thread with 8MiB stack: os error " +
                    std::to_string(outcome.error().value()) + ": " + outcome.error().message());
  }
  // write() goes past the stdio buffers, which _exit does not flush.
  if (*outcome == ContextThreadOutcome::Panicked) {
    (void)!::write(STDERR_FILENO, CONTEXT_PANIC_LINE.data(), CONTEXT_PANIC_LINE.size());
    ::_exit(101);
  }
}

}  // namespace corvane
