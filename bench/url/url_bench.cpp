// Parse and serialize a corpus of ordinary web URLs, one per line of
// corpus.txt; node_url_rate.mjs measures the same corpus for comparison.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/url/url.h"

namespace {

std::vector<std::string> read_corpus() {
  std::vector<std::string> corpus;
  std::ifstream file(CORVANE_URL_CORPUS);
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) {
      corpus.push_back(line);
    }
  }
  return corpus;
}

void BM_ParseAndHref(benchmark::State& state) {
  const std::vector<std::string> corpus = read_corpus();
  if (corpus.empty()) {
    state.SkipWithError("corpus.txt is missing or empty");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& input : corpus) {
      auto parsed = url::parse(input);
      benchmark::DoNotOptimize(parsed);
      if (parsed) {
        bytes += parsed->href().size();
      }
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
}
BENCHMARK(BM_ParseAndHref);

void BM_ParseRelativeToBase(benchmark::State& state) {
  const std::vector<std::string> corpus = read_corpus();
  const auto base = url::parse("https://app.corvane.com/dir/page?x#y");
  const std::string_view references[] = {"other", "../up/one", "/root?q=1",
                                         "?only", "#frag",     "//cdn.example.com/lib.js"};
  for (auto _ : state) {
    for (const std::string_view reference : references) {
      auto parsed = url::parse(reference, &*base);
      benchmark::DoNotOptimize(parsed);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(references)));
}
BENCHMARK(BM_ParseRelativeToBase);

}  // namespace

BENCHMARK_MAIN();
