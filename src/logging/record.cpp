#include "src/logging/record.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>

#include "corvane/build_settings.h"
#include "src/logging/pattern_prefilter.h"
#include "src/logging/timestamp.h"
#include "src/logging/utf8.h"

namespace corvane::logging {
namespace {

constexpr std::string_view kPackageVersion = corvane::build::kPackageVersion;
constexpr std::string_view kRuntimeOs = "linux";
// The architecture the program is built for.
constexpr std::string_view kRuntimeArch =
#if defined(__x86_64__)
    "x86_64";
#elif defined(__aarch64__)
    "aarch64";
#elif defined(__i386__)
    "x86";
#elif defined(__arm__)
    "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    "riscv64";
#else
    "unknown";
#endif

// getpid is a system call, dearer than the rest of a small record; the id
// only changes in a forked child, which clears the copy.
std::atomic<pid_t> cached_pid{0};

std::int64_t process_id() {
  pid_t pid = cached_pid.load(std::memory_order_relaxed);
  if (pid == 0) {
    static const bool cleared_on_fork = [] {
      return pthread_atfork(nullptr, nullptr, [] { cached_pid.store(0); }) == 0;
    }();
    pid = getpid();
    if (cleared_on_fork) {
      cached_pid.store(pid, std::memory_order_relaxed);
    }
  }
  return pid;
}

}  // namespace

std::string redact_matches(const Pattern& pattern, std::string text) {
  Pattern::Scratch scratch(pattern, text);
  return redact_overlapping(std::move(text), searching(pattern, scratch));
}

std::string scrub_message(std::string_view message) {
  std::string text = truncate_message(message);
  // Invalid UTF-8 could not be matched or written; U+FFFD stands in for each
  // bad sequence, which can make the text longer than the bound again.
  if (!is_valid_utf8(text)) {
    text = truncate_message(replace_invalid_utf8(std::move(text)));
  }
  text = rewrite_urls(std::move(text));
  // One pass over the credential pattern covers the scheme words as well:
  // a credential hidden behind another's key or scheme word is found when the
  // search looks again at the value.
  const Pattern& secret = secret_pattern();
  if (scan_literals(text).may_match_secret()) {
    text = redact_matches(secret, std::move(text));
  }
  return truncate_message(std::move(text));
}

nlohmann::json build_record(std::string_view level, std::string_view msg, std::string_view message,
                            nlohmann::json context) {
  std::string time = format_timestamp();
  std::string scrubbed = scrub_message(message);
  // Members go in already in key order, each at the end.
  nlohmann::json::object_t members;
  const auto add = [&members](const char* key, nlohmann::json value) {
    members.emplace_hint(members.end(), key, std::move(value));
  };
  add("app_version", kPackageVersion);
  add("context", std::move(context));
  add("level", level);
  add("message", std::move(scrubbed));
  add("msg", msg);
  add("pid", process_id());
  add("runtime", RUNTIME_NAME);
  add("runtime_arch", kRuntimeArch);
  add("runtime_os", kRuntimeOs);
  add("service", SERVICE_NAME);
  add("time", std::move(time));
  return nlohmann::json(std::move(members));
}

}  // namespace corvane::logging
