#pragma once

// Log records: one JSON object with eleven fixed members per event, stamped
// with the time, the process id and the application's identity. Only the
// message text is bounded and scrubbed of credentials; level, event name and
// context are written as the caller gives them.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "src/logging/compact_json.h"  // compact_json: a record's line, without its line feed
#include "src/logging/patterns.h"
#include "src/logging/truncate.h"

namespace corvane::logging {

// The framework's short name: the record's "runtime" and the middle of the
// log file's name.
inline constexpr std::string_view RUNTIME_NAME = "sash";
inline constexpr std::string_view SERVICE_NAME = "corvane-desktop";

inline constexpr std::string_view REDACTED_URL = "[redacted URL]";

// Builds the record for an event on the calling thread. `level` is "ERROR",
// "WARN" or "INFO"; `msg` the snake_case event name; `message` the event's
// text ("" when it has none) and `context` its JSON context (null when none).
// Never fails; safe from any number of threads at once.
nlohmann::json build_record(std::string_view level, std::string_view msg, std::string_view message,
                            nlohmann::json context);

// `text` with every match of `pattern` replaced by "[redacted]", where the
// search looks again at each match's value and overlapping matches make one
// "[redacted]"; returned unchanged, without a copy, when nothing matches.
std::string redact_matches(const Pattern& pattern, std::string text);

// What one URL match becomes: scheme, host, port and path only (user name,
// password, query and fragment are where credentials and personal data
// travel), or "[redacted URL]" when it does not parse or its user
// information holds a quotation mark or angle bracket.
std::string stripped_url(std::string_view matched);

// Every http(s) URL in `text` reduced to scheme, host, port and path in the
// URL Standard's normal form; one that does not parse becomes
// "[redacted URL]". Unchanged, without a copy, when there is none.
std::string rewrite_urls(std::string text);

// The message pipeline: bound, strip URLs down, redact credentials, bound
// again.
std::string scrub_message(std::string_view message);

}  // namespace corvane::logging
