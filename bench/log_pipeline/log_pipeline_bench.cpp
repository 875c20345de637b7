// The log pipeline: how long enqueue_record holds a producer with 1 and with
// 8 producers at once (the real 256-slot channel, the real writer behind it),
// against the same timed loop that only frees the record, as a refused send
// does, with no channel: its tail is the machine's and the allocator's own;
// and the writer's lines per second against plain write(2) calls of the same
// lines to the same disk.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/logging/typical_message.h"
#include "src/logging/log_writer.h"
#include "src/logging/log_writer_thread.h"
#include "src/logging/record.h"
#include "src/logging/service.h"

namespace corvane::logging {
namespace {

// CORVANE_BENCH_DIR, or the working directory: a real disk, not a tmpfs.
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

constexpr int kPerProducer = 20000;

// Records named MSG in every log file of DIR, the rotated ones included.
std::size_t records_in(const std::filesystem::path& dir, std::string_view msg) {
  const std::string needle = "\"msg\":\"" + std::string(msg) + "\"";
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream file(entry.path());
    for (std::string line; std::getline(file, line);) {
      count += line.find(needle) != std::string::npos ? 1 : 0;
    }
  }
  return count;
}

// Almost every send finds the channel full and frees the record on the
// producer. The baseline does that free alone, so what ours adds above it is
// the channel's and the writer's share.
enum class Timed { Enqueue, FreeOnly };

// Every call is timed on its own; the percentiles are over all calls of all
// producers in this repetition.
void BM_Enqueue(benchmark::State& state, int producers, Timed timed) {
  BenchDir dir;
  auto logger = start_desktop_log(dir.path());
  if (!logger) {
    state.SkipWithError("could not start the log");
    return;
  }
  const nlohmann::json record = build_record("INFO", "native_log", typical_message(), nullptr);
  std::vector<double> latencies;
  for (auto _ : state) {
    std::vector<std::vector<double>> per_thread(producers);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < producers; ++t) {
      threads.emplace_back([&, t] {
        auto& mine = per_thread[t];
        mine.reserve(kPerProducer);
        ready.fetch_add(1);
        while (ready.load() < producers) {
        }
        for (int n = 0; n < kPerProducer; ++n) {
          // Built just before it is sent, as producers do: records built in
          // advance would be cold by the time they are freed.
          nlohmann::json one = record;
          const auto start = std::chrono::steady_clock::now();
          if (timed == Timed::Enqueue) {
            enqueue_record(*logger, std::move(one));
          } else {
            const nlohmann::json freed = std::move(one);
            benchmark::DoNotOptimize(freed);
          }
          const auto end = std::chrono::steady_clock::now();
          mine.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
      });
    }
    for (auto& thread : threads) {
      thread.join();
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
  // The writer hands the drop counter back to zero as it reports it, so the
  // drops are what never reached the files.
  if (timed == Timed::Enqueue) {
    const auto written = static_cast<double>(records_in(dir.path(), "native_log"));
    const auto sent = static_cast<double>(latencies.size());
    state.counters["dropped_pct"] = 100.0 * (sent - written) / sent;
  }
}

constexpr int kBatch = 4096;

std::vector<nlohmann::json> batch_of_records() {
  std::vector<nlohmann::json> records;
  for (int n = 0; n < kBatch; ++n) {
    records.push_back(build_record("INFO", "native_log", typical_message(), {{"n", n}}));
  }
  return records;
}

// The writer thread's whole loop: receive, serialise, write one line a call.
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

// The floor: the same lines, already serialised, one write(2) each.
void BM_PlainWrite(benchmark::State& state) {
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

void register_benchmarks() {
  for (const int producers : {1, 8}) {
    const std::string figure = "enqueue_record_" + std::to_string(producers) +
                               (producers == 1 ? "_producer" : "_producers");
    for (const auto& [side, timed] :
         {std::pair{"/ours", Timed::Enqueue}, std::pair{"/baseline", Timed::FreeOnly}}) {
      benchmark::RegisterBenchmark((figure + side).c_str(), BM_Enqueue, producers, timed)
          ->Iterations(1)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark("log_writer_lines/ours", BM_WriterLoop)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("log_writer_lines/baseline", BM_PlainWrite)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace corvane::logging

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  corvane::logging::register_benchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
