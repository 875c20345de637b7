#pragma once

// The page command "record_diagnostic": the application's invoke handler.

#include "framework/invoke.h"

namespace corvane::diagnostics {

inline constexpr std::string_view RECORD_DIAGNOSTIC_COMMAND = "record_diagnostic";

// Answers false for every other command. Resolves with null once the record
// is accepted, whether or not it could be queued.
bool record_diagnostic(sash::Invoke& invoke);

}  // namespace corvane::diagnostics
