#include "src/logging/record.h"

#include <unistd.h>

#include "src/logging/timestamp.h"
#include "src/logging/utf8.h"

namespace corvane::logging {
namespace {

constexpr std::string_view kPackageVersion = "0.1.3";
constexpr std::string_view kRuntimeOs = "linux";
constexpr std::string_view kRuntimeArch = "x86_64";

}  // namespace

std::string redact_matches(const Pattern& pattern, std::string text) {
  const std::vector<Match> matches = find_matches(pattern, text);
  if (matches.empty()) {
    return text;
  }
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const Match& match : matches) {
    out.append(text, copied, match.begin - copied);
    out.append(REDACTED);
    copied = match.end;
  }
  out.append(text, copied);
  return out;
}

std::string scrub_message(std::string_view message) {
  std::string text = truncate_message(message);
  // Invalid UTF-8 could not be matched or written; U+FFFD stands in for each
  // bad sequence, which can make the text longer than the bound again.
  if (!is_valid_utf8(text)) {
    text = truncate_message(replace_invalid_utf8(std::move(text)));
  }
  text = rewrite_urls(std::move(text));
  text = redact_matches(auth_scheme_pattern(), std::move(text));
  text = redact_matches(secret_pattern(), std::move(text));
  return truncate_message(std::move(text));
}

nlohmann::json build_record(std::string_view level, std::string_view msg, std::string_view message,
                            nlohmann::json context) {
  std::string time = format_timestamp();
  std::string scrubbed = scrub_message(message);
  nlohmann::json record = nlohmann::json::object();
  record.emplace("time", std::move(time));
  record.emplace("level", level);
  record.emplace("msg", msg);
  record.emplace("message", std::move(scrubbed));
  record.emplace("context", std::move(context));
  record.emplace("service", SERVICE_NAME);
  record.emplace("runtime", RUNTIME_NAME);
  record.emplace("pid", static_cast<std::int64_t>(getpid()));
  record.emplace("app_version", kPackageVersion);
  record.emplace("runtime_os", kRuntimeOs);
  record.emplace("runtime_arch", kRuntimeArch);
  return record;
}

}  // namespace corvane::logging
