#include "src/logging/panic_hook.h"

#include "src/logging/log_writer_thread.h"
#include "src/logging/record.h"
#include "src/logging/service.h"

namespace corvane::logging {

std::string panic_message(const platform::PanicInfo& info) {
  std::string message = "panicked at ";
  message.append(info.file);
  message += ':' + std::to_string(info.line) + ':' + std::to_string(info.column);
  // A panic's payload is always text here.
  message += ":\n";
  message.append(info.message);
  return message;
}

void log_panic(const platform::PanicHook& previous, const platform::PanicInfo& info) {
  if (auto* logger = DESKTOP_LOGGER.get()) {
    enqueue_record(*logger, build_record("ERROR", "native_panic", panic_message(info), nullptr));
    // The writer would wait for its own answer; it writes the record next.
    if (!on_log_writer_thread()) {
      flush_log(*logger);
    }
  }
  if (previous) {
    previous(info);
  }
}

void install_panic_hook() {
  platform::set_panic_hook([previous = platform::take_panic_hook()](
                               const platform::PanicInfo& info) { log_panic(previous, info); });
}

}  // namespace corvane::logging
