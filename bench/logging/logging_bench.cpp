// Record building. Enqueueing and the writer are in bench/log_pipeline.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/logging/typical_message.h"
#include "src/logging/record.h"

namespace corvane::logging {
namespace {

std::string url_message() {
  std::string text;
  while (text.size() < 16 * 1024) {
    text += "GET https://user:pw@App.Example.com:443/api/v1/items/../list?token=abc#frag ok ";
  }
  text.resize(16 * 1024);
  return text;
}

void BM_BuildRecordTypical(benchmark::State& state) {
  const std::string message = typical_message();
  for (auto _ : state) {
    benchmark::DoNotOptimize(build_record("INFO", "native_log", message, nullptr));
  }
}
BENCHMARK(BM_BuildRecordTypical);

void BM_BuildRecordUrls16KiB(benchmark::State& state) {
  const std::string message = url_message();
  for (auto _ : state) {
    benchmark::DoNotOptimize(build_record("ERROR", "console_error", message, nullptr));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_BuildRecordUrls16KiB);

}  // namespace
}  // namespace corvane::logging

BENCHMARK_MAIN();
