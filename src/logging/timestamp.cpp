#include "src/logging/timestamp.h"

#include <time.h>

namespace corvane::logging {
namespace {

struct CivilDate {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Proleptic Gregorian date of a day count since 1970-01-01, exact for every
// 64-bit day count that a 64-bit second count can give.
CivilDate civil_from_days(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<std::uint64_t>(days - era * 146097);
  const std::uint64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::uint64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::uint64_t shifted_month = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<unsigned>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const auto month =
      static_cast<unsigned>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  const std::int64_t year =
      static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

void append_digits(std::string& out, std::uint64_t value, int width) {
  char buffer[20];
  for (int i = width - 1; i >= 0; --i) {
    buffer[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(buffer, static_cast<std::size_t>(width));
}

// "." and the nanoseconds without trailing zeros; nothing when they are 0.
void append_fraction(std::string& out, std::uint32_t nanoseconds) {
  if (nanoseconds == 0) {
    return;
  }
  out += '.';
  append_digits(out, nanoseconds, 9);
  while (out.back() == '0') {
    out.pop_back();
  }
}

}  // namespace

std::string format_timestamp(std::int64_t seconds, std::uint32_t nanoseconds) {
  constexpr std::int64_t kSecondsPerDay = 86400;
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t second_of_day = seconds % kSecondsPerDay;
  if (second_of_day < 0) {
    second_of_day += kSecondsPerDay;
    --days;
  }
  const CivilDate date = civil_from_days(days);
  if (date.year < 0 || date.year > 9999) {
    return "";
  }
  std::string out;
  out.reserve(30);
  append_digits(out, static_cast<std::uint64_t>(date.year), 4);
  out += '-';
  append_digits(out, date.month, 2);
  out += '-';
  append_digits(out, date.day, 2);
  out += 'T';
  append_digits(out, static_cast<std::uint64_t>(second_of_day / 3600), 2);
  out += ':';
  append_digits(out, static_cast<std::uint64_t>(second_of_day / 60 % 60), 2);
  out += ':';
  append_digits(out, static_cast<std::uint64_t>(second_of_day % 60), 2);
  append_fraction(out, nanoseconds);
  out += 'Z';
  return out;
}

std::string format_timestamp() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const auto seconds = static_cast<std::int64_t>(now.tv_sec);
  const auto nanoseconds = static_cast<std::uint32_t>(now.tv_nsec);
  // Records come many to a second: the date and time of day are formatted
  // once per second and thread, only the fraction per call.
  thread_local std::int64_t cached_seconds = 0;
  thread_local std::string cached_whole;  // without fraction and "Z"; "" when not yet set
  if (cached_whole.empty() || cached_seconds != seconds) {
    std::string whole = format_timestamp(seconds, 0);
    if (whole.empty()) {
      return whole;
    }
    whole.pop_back();
    cached_whole = std::move(whole);
    cached_seconds = seconds;
  }
  std::string out;
  out.reserve(30);
  out.append(cached_whole);
  append_fraction(out, nanoseconds);
  out += 'Z';
  return out;
}

}  // namespace corvane::logging
