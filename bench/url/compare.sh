#!/bin/sh
# Runs url_bench and node's URL on the same corpus and prints both rates and
# their ratio. Usage: bench/url/compare.sh [path/to/url_bench]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-"$here/../../build/bench/url/url_bench"}
if [ ! -x "$bench" ]; then
  echo "url_bench not found at $bench (build it, or pass its path)" >&2
  exit 1
fi
ours=$("$bench" --benchmark_filter='BM_ParseAndHref$' --benchmark_min_time=2 \
  --benchmark_format=json | node -e '
    let text = "";
    process.stdin.on("data", (chunk) => (text += chunk));
    process.stdin.on("end", () => {
      const run = JSON.parse(text).benchmarks.find((b) => b.name === "BM_ParseAndHref");
      console.log(Math.round(run.items_per_second));
    });')
theirs=$(node "$here/node_url_rate.mjs" | awk '{ print $2 }')
echo "url_bench: $ours URLs/s"
echo "node URL:  $theirs URLs/s"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio:     %.2fx\n", a / b }'
