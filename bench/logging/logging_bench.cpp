// Record building, enqueue under contention, and the writer against the floor
// of plain write(2) calls of the same lines to the same disk.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "src/logging/log_writer.h"
#include "src/logging/log_writer_thread.h"
#include "src/logging/record.h"
#include "src/logging/service.h"

namespace corvane::logging {
namespace {

// Next to the build tree by default, so it is a real disk, not a tmpfs.
class BenchDir {
 public:
  BenchDir() {
    const char* base = std::getenv("CORVANE_BENCH_DIR");
    std::string pattern =
        (std::filesystem::path(base ? base : ".") / "corvane-log-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~BenchDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string typical_message() {
  std::string text =
      "page_load_finished for window main after 412 ms: navigation type reload, online, "
      "visibility visible, persisted false; the start page handed over to the hosted "
      "origin and the first paint came in on time";
  text.resize(200, '.');
  return text;
}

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

// Producers enqueue at once into the real 256-slot channel with the real
// writer behind it; each call is timed, and the tail is reported.
void BM_EnqueueProducers(benchmark::State& state) {
  const int kProducers = static_cast<int>(state.range(0));
  constexpr int kPerProducer = 20000;
  BenchDir dir;
  auto logger = start_desktop_log(dir.path());
  if (!logger) {
    state.SkipWithError("could not start the log");
    return;
  }
  const nlohmann::json record = build_record("INFO", "native_log", typical_message(), nullptr);
  std::vector<double> latencies;
  for (auto _ : state) {
    std::vector<std::vector<double>> per_thread(kProducers);
    std::atomic<int> ready{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kProducers; ++t) {
      producers.emplace_back([&, t] {
        std::vector<nlohmann::json> records(kPerProducer, record);
        auto& mine = per_thread[t];
        mine.reserve(kPerProducer);
        ready.fetch_add(1);
        while (ready.load() < kProducers) {
        }
        for (auto& one : records) {
          const auto start = std::chrono::steady_clock::now();
          enqueue_record(*logger, std::move(one));
          const auto end = std::chrono::steady_clock::now();
          mine.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
      });
    }
    for (auto& producer : producers) {
      producer.join();
    }
    for (auto& mine : per_thread) {
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    }
    flush_log(*logger);
  }
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double q) {
    return latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))];
  };
  state.counters["p50_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["p999_us"] = at(0.999);
  state.counters["max_us"] = latencies.back();
  state.counters["dropped_pct"] =
      100.0 * static_cast<double>(logger->dropped->load()) / static_cast<double>(latencies.size());
}
BENCHMARK(BM_EnqueueProducers)
    ->Arg(1)
    ->Arg(8)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

constexpr int kBatch = 4096;

std::vector<nlohmann::json> batch_of_records() {
  std::vector<nlohmann::json> records;
  for (int n = 0; n < kBatch; ++n) {
    records.push_back(build_record("INFO", "native_log", typical_message(), {{"n", n}}));
  }
  return records;
}

// The writer thread's whole loop: receive, serialise, write.
void BM_WriterLoop(benchmark::State& state) {
  BenchDir dir;
  const auto records = batch_of_records();
  for (auto _ : state) {
    state.PauseTiming();
    auto [sender, receiver] = platform::bounded_channel<LogMessage>(kBatch);
    for (const auto& record : records) {
      (void)sender.try_send(LogMessage(record));
    }
    { auto closing = std::move(sender); }
    LogWriter writer;
    writer.dir = dir.path();
    (void)open_log_file(writer);
    state.ResumeTiming();
    run_log_writer(std::move(receiver), std::move(writer),
                   std::make_shared<std::atomic<std::uint64_t>>(0));
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_WriterLoop)->UseRealTime()->Unit(benchmark::kMillisecond);

// The floor: the same lines, already serialised, one write(2) each.
void BM_PlainWriteFloor(benchmark::State& state) {
  BenchDir dir;
  std::vector<std::string> lines;
  for (const auto& record : batch_of_records()) {
    lines.push_back(compact_json(record) + "\n");
  }
  const int fd =
      ::open((dir.path() / "plain.jsonl").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  for (auto _ : state) {
    for (const auto& line : lines) {
      benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
    }
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PlainWriteFloor)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane::logging

BENCHMARK_MAIN();
