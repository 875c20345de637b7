// The message pipeline with PCRE2 (ours) against the same pipeline with ICU's
// regular expressions (baseline), on the same messages in the same process;
// each side builds the whole record.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <utility>

#include "bench/logging/icu_pipeline.h"
#include "bench/logging/typical_message.h"
#include "src/logging/record.h"

namespace corvane::logging {
namespace {

// 16 KiB of what a page's console gives when things go wrong: prose, key
// words in prose, URLs with user information and queries, and credentials in
// headers, pairs and JSON.
std::string mixed_message() {
  const std::string paragraph =
      "token refresh failed: status 401 while loading the workspace for the signed-in user; "
      "retrying with the stored session in 2000 ms. GET "
      "https://jane:hunter2@App.Example.com:443/api/v1/items/../list?token=abc#frag ok. "
      "Request headers: Authorization: Bearer eyJhbGciOi.eyJzdWIiOi.SflKx-w_c "
      "Cookie: theme=dark; sid=8f3a9c1e; Accept: application/json. "
      "The password field was empty, so the form kept its secret question hidden. "
      "payload {\"access_token\":\"ya29.a0AfH6SMB\",\"user\":\"jane\",\"expires_in\":3599} "
      "then password=correct-horse-battery and api_key=AKIA4EXAMPLE, basic settings kept. "
      "See https://docs.example.org/errors/401?ref=console for help and "
      "'https://u:pa'x@h.example/' in the report. ";
  std::string text;
  while (text.size() < 16 * 1024) {
    text += paragraph;
  }
  text.resize(16 * 1024);
  return text;
}

std::string console_error() {
  std::string text =
      "Uncaught (in promise) TypeError: Cannot read properties of undefined (reading 'token') "
      "at refreshSession (https://app.example.com/assets/index-3f2a9c.js:12:4521) at async "
      "AuthProvider.load";
  text.resize(200, ' ');
  return text;
}

// `head`, then `unit` over and over, cut to 16 KiB: crafted texts that hold a
// literal of the credential pattern every few bytes, in one long run of key
// characters.
std::string repeated(std::string head, std::string_view unit) {
  while (head.size() < 16 * 1024) {
    head += unit;
  }
  head.resize(16 * 1024);
  return head;
}

void ours(benchmark::State& state, const std::string& message) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(build_record("ERROR", "console_error", message, nullptr));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}

void baseline(benchmark::State& state, const std::string& message) {
  for (auto _ : state) {
    nlohmann::json record = build_record("ERROR", "console_error", "", nullptr);
    record["message"] = bench::icu_scrub_message(message);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}

void register_pair(const std::string& figure, const std::string& message) {
  benchmark::RegisterBenchmark((figure + "/ours").c_str(), ours, message)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark((figure + "/baseline").c_str(), baseline, message)
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace
}  // namespace corvane::logging

int main(int argc, char** argv) {
  using namespace corvane::logging;
  // The outputs must agree before their times mean anything.
  const std::pair<const char*, std::string> crafted[] = {
      {"basic_repeated_16kib", repeated("", "basic")},
      {"eyj_repeated_16kib", repeated("", "eyJ")},
      {"bearer_then_eyj_repeated_16kib", repeated("Bearer x ", "eyj")},
      {"cookie_pairs_16kib", repeated("Cookie: a=1", "; b=2")},
  };
  for (const std::string& message : {mixed_message(), console_error(), typical_message()}) {
    if (scrub_message(message) != bench::icu_scrub_message(message)) {
      std::fprintf(stderr, "the pipelines disagree on: %.80s\n", message.c_str());
      return 1;
    }
  }
  register_pair("mixed_16kib_message", mixed_message());
  register_pair("console_error_with_token", console_error());
  register_pair("typical_message", typical_message());
  for (const auto& [figure, message] : crafted) {
    if (scrub_message(message) != bench::icu_scrub_message(message)) {
      std::fprintf(stderr, "the pipelines disagree on %s\n", figure);
      return 1;
    }
    register_pair(figure, message);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
