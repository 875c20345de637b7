#pragma once

// The part of record_diagnostic after decoding: the size check, then one log
// record with the calling window's label and the page details as context.

#include <expected>
#include <string_view>

#include "diagnostics/renderer_record.h"
#include "src/logging/service.h"

namespace corvane::diagnostics {

// Rejects with SIZE_LIMIT_ERROR when a text is over its limit, and logs
// nothing then. An accepted record is written through `logger` when there is
// one; the caller learns nothing of whether it was queued.
std::expected<void, std::string_view> accept_diagnostic(const RendererRecord& record,
                                                        std::string_view window_label,
                                                        logging::DesktopLogger* logger);

}  // namespace corvane::diagnostics
