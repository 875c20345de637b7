#pragma once

// RFC 3339 time texts for the "time" member of a log record.

#include <cstdint>
#include <string>

namespace corvane::logging {

// `seconds` since 1970-01-01T00:00:00Z (negative before it), `nanoseconds` in
// 0..999,999,999. "YYYY-MM-DDTHH:MM:SS[.fraction]Z" in UTC, the fraction
// without trailing zeros and left out when it is zero; "" when the year lies
// outside 0..9999.
std::string format_timestamp(std::int64_t seconds, std::uint32_t nanoseconds);

// The wall clock, now.
std::string format_timestamp();

}  // namespace corvane::logging
