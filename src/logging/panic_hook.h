#pragma once

// Panics reach the log as ERROR `native_panic` records before the previously
// installed hook reports them.

#include <string>

#include "platform/panic/panic.h"

namespace corvane::logging {

// "panicked at <file>:<line>:<column>:\n<payload>".
std::string panic_message(const platform::PanicInfo& info);

// Logs the panic (when DESKTOP_LOGGER is set) and, except on the writer
// thread, flushes, waiting at most FLUSH_TIMEOUT; then always calls `previous`.
void log_panic(const platform::PanicHook& previous, const platform::PanicInfo& info);

// Takes the installed hook and installs log_panic in front of it.
void install_panic_hook();

}  // namespace corvane::logging
