// Parse and serialize a corpus of ordinary web URLs, one per line of
// corpus.txt: `url_parse/ours` with this parser, `url_parse/baseline` with
// node's URL class in a child process that stays up for the whole run. One
// iteration is kPasses passes over the corpus on either side, so that each
// side runs warm for a while between two turns of the other. Both report it
// as manual time (so their names end in "/manual_time"), node's as node
// measures it itself, without the pipe in between.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <expected>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/url/url.h"

// Times two URL parsers over the same list of inputs, taking turns under one benchmark run. Our
// side parses in this process; the other side is a child process driven through two pipes with one
// text line per request and one per reply. The child is started lazily, and its URL count and
// total href bytes must match ours before any pass is timed. A failure on either side skips that
// benchmark with a message rather than ending the program.
extern char** environ;

namespace {

constexpr int kPasses = 100;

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

// Read on first use and then shared, so file access happens once and callers must not expect later
// edits of the file to show up.
const std::vector<std::string>& corpus() {
  static const std::vector<std::string> corpus = read_corpus();
  return corpus;
}

// Returns the summed length of the serialized hrefs. An input that fails to parse adds nothing to
// the sum but is still part of the timed work.
std::size_t parse_corpus(const std::vector<std::string>& inputs) {
  std::size_t bytes = 0;
  for (const std::string& input : inputs) {
    auto parsed = url::parse(input);
    benchmark::DoNotOptimize(parsed);
    if (parsed) {
      bytes += parsed->href().size();
    }
  }
  return bytes;
}

// Sole owner of one descriptor, with -1 meaning none. Declaring the moves removes the copies, so a
// descriptor cannot be closed twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    // The old descriptor goes to `other` and is closed when that object dies, which for a
    // temporary is the end of the statement.
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~FileDescriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

// node running node_url_passes.mjs, spoken to over its standard input and
// output. Closing its input ends it.
class NodeBaseline {
 public:
  static std::optional<NodeBaseline> start() {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0) {
      return std::nullopt;
    }
    // Each end gets an owner as soon as it exists, so every early return closes what was opened.
    // The two child ends also close in the parent on success; otherwise read_line would never see
    // end of file after node exits.
    FileDescriptor child_in(to_child[0]);
    FileDescriptor request(to_child[1]);
    if (pipe(from_child) != 0) {
      return std::nullopt;
    }
    FileDescriptor reply(from_child[0]);
    FileDescriptor child_out(from_child[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, child_in.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, child_out.get(), STDOUT_FILENO);
    // Without this the child would hold a write end of its own input and never see it end, and the
    // destructor would wait forever.
    posix_spawn_file_actions_addclose(&actions, request.get());
    posix_spawn_file_actions_addclose(&actions, reply.get());
    // argv needs pointers to mutable char, which string literals do not give, hence the local
    // arrays.
    char node[] = CORVANE_NODE;
    char script[] = CORVANE_NODE_URL_PASSES;
    char corpus_path[] = CORVANE_URL_CORPUS;
    char* argv[] = {node, script, corpus_path, nullptr};
    pid_t pid = 0;
    // Reports failure through its return value, an error number, and not through errno.
    const int spawned = posix_spawnp(&pid, node, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      return std::nullopt;
    }
    return NodeBaseline(pid, std::move(request), std::move(reply));
  }

  // Leaves -1 behind in `other`, so that only the final owner waits for the child.
  NodeBaseline(NodeBaseline&& other) noexcept
      : pid_(std::exchange(other.pid_, -1)),
        request_(std::move(other.request_)),
        reply_(std::move(other.reply_)),
        buffered_(std::move(other.buffered_)) {}
  NodeBaseline& operator=(NodeBaseline&&) = delete;
  ~NodeBaseline() {
    if (pid_ > 0) {
      // Must come before waitpid: closing the pipe is what tells node to finish. A signal may
      // interrupt the wait, so it is retried.
      request_ = FileDescriptor();
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }

  // The first line: "ready <urls> <href bytes>".
  std::optional<std::pair<std::size_t, std::size_t>> wait_until_ready() {
    const auto line = read_line();
    if (!line || !line->starts_with("ready ")) {
      return std::nullopt;
    }
    const std::string_view numbers = std::string_view(*line).substr(6);
    const std::size_t space = numbers.find(' ');
    const auto urls = parse_number(numbers.substr(0, space));
    // For "ready 120 5400" the space is at 3 and the halves are 120 and 5400. With no space, npos
    // + 1 would wrap to 0 and the URL count would be read again as the byte count, so that case is
    // ruled out first.
    const auto bytes =
        space == std::string_view::npos ? std::nullopt : parse_number(numbers.substr(space + 1));
    if (!urls || !bytes) {
      return std::nullopt;
    }
    return std::pair(*urls, *bytes);
  }

  // The nanoseconds node took for `passes` passes over the corpus.
  std::optional<std::size_t> time_passes(int passes) {
    const std::string request = std::to_string(passes) + "\n";
    // A request is a few bytes, such as "100\n", so a partial write is treated as failure and not
    // resumed.
    if (write(request_.get(), request.data(), request.size()) !=
        static_cast<ssize_t>(request.size())) {
      return std::nullopt;
    }
    const auto line = read_line();
    return line ? parse_number(*line) : std::nullopt;
  }

 private:
  NodeBaseline(pid_t pid, FileDescriptor request, FileDescriptor reply)
      : pid_(pid), request_(std::move(request)), reply_(std::move(reply)) {}

  // The whole text must be digits: "12" gives 12, while "12x", an empty text and a value too large
  // for size_t give nothing.
  static std::optional<std::size_t> parse_number(std::string_view text) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
      return std::nullopt;
    }
    return value;
  }

  // Blocks until a full line is there and returns it without its newline. Bytes past the newline
  // stay in `buffered_` for the next call; end of file or a read error gives nothing, even if half
  // a line has arrived.
  std::optional<std::string> read_line() {
    std::size_t newline;
    while ((newline = buffered_.find('\n')) == std::string::npos) {
      char chunk[256];
      const ssize_t count = read(reply_.get(), chunk, sizeof chunk);
      if (count < 0 && errno == EINTR) {
        continue;
      }
      if (count <= 0) {
        return std::nullopt;
      }
      buffered_.append(chunk, static_cast<std::size_t>(count));
    }
    std::string line = buffered_.substr(0, newline);
    buffered_.erase(0, newline + 1);
    return line;
  }

  pid_t pid_;
  FileDescriptor request_;
  FileDescriptor reply_;
  std::string buffered_;
};

// Waiting for the ready line keeps node's own start-up out of the timed passes.
std::expected<NodeBaseline, std::string> start_node_baseline() {
  auto node = NodeBaseline::start();
  if (!node) {
    return std::unexpected("cannot start " CORVANE_NODE);
  }
  const auto ready = node->wait_until_ready();
  if (!ready) {
    return std::unexpected("node did not get ready");
  }
  // Same inputs, same hrefs: otherwise the two sides do different work.
  if (*ready != std::pair(corpus().size(), parse_corpus(corpus()))) {
    return std::unexpected("node read a different corpus or serialized it differently");
  }
  // Moves the child out of the optional, whose destructor then finds pid -1 and leaves the process
  // running.
  return std::move(*node);
}

void url_parse_ours(benchmark::State& state) {
  // Also loads the corpus before the clock starts.
  if (corpus().empty()) {
    state.SkipWithError("corpus.txt is missing or empty");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < kPasses; ++pass) {
      benchmark::DoNotOptimize(parse_corpus(corpus()));
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * kPasses *
                          static_cast<std::int64_t>(corpus().size()));
}

void url_parse_baseline(benchmark::State& state) {
  // Started on the first run and kept for the others.
  static std::expected<NodeBaseline, std::string> node = start_node_baseline();
  if (!node) {
    state.SkipWithError(node.error().c_str());
    return;
  }
  for (auto _ : state) {
    const auto nanoseconds = node->time_passes(kPasses);
    if (!nanoseconds) {
      state.SkipWithError("node stopped answering");
      return;
    }
    // Manual time is in seconds: 250000000 ns becomes 0.25.
    state.SetIterationTime(static_cast<double>(*nanoseconds) * 1e-9);
  }
  state.SetItemsProcessed(state.iterations() * kPasses *
                          static_cast<std::int64_t>(corpus().size()));
}

// Resolves six kinds of reference, from a plain sibling name to another host. The base is parsed
// once, outside the timed loop.
void parse_relative_to_base(benchmark::State& state) {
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("url_parse/ours", url_parse_ours)->UseManualTime();
  benchmark::RegisterBenchmark("url_parse/baseline", url_parse_baseline)->UseManualTime();
  benchmark::RegisterBenchmark("url_parse_relative/ours", parse_relative_to_base);
  // Takes the flags the library knows out of argv; whatever is left is reported as unrecognized
  // and ends the program with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
