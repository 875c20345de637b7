/*
 * Runs the page command as a chain of checks, from command name to calling web view, argument,
 * decoding and size limit, and the first failure rejects the call. A true result means the command
 * was handled, not that it succeeded: each path returning true settles the resolver exactly once,
 * and the false path leaves it untouched.
 */
#include "diagnostics/record_diagnostic.h"

#include "diagnostics/accept_diagnostic.h"
#include "diagnostics/renderer_record.h"
#include "src/logging/service.h"

namespace corvane::diagnostics {
namespace {

constexpr std::string_view kNotOwnWebview = "the calling web view is not its window's web view";

}  // namespace

bool record_diagnostic(sash::Invoke& invoke) {
  if (invoke.command != RECORD_DIAGNOSTIC_COMMAND) {
    return false;
  }
  // Checked before the argument is read, so a foreign web view learns nothing about its record's
  // form.
  if (invoke.webview_label != invoke.window.label()) {
    invoke.resolver.reject(kNotOwnWebview);
    return true;
  }
  auto argument = invoke.arg("record");
  if (!argument) {
    invoke.resolver.reject(argument.error().message);
    return true;
  }
  auto record = decode_renderer_record(argument->get());
  if (!record) {
    invoke.resolver.reject(invoke.invalid_args("record", record.error()));
    return true;
  }
  if (auto accepted =
          accept_diagnostic(*record, invoke.window.label(), logging::DESKTOP_LOGGER.get());
      !accepted) {
    invoke.resolver.reject(accepted.error());
    return true;
  }
  invoke.resolver.resolve(nullptr);
  return true;
}

}  // namespace corvane::diagnostics
