#!/bin/sh
# Runs url_bench and node's URL on the same corpus, alternately and three
# times each, and prints the best rate of each and their ratio; the best run
# is the one least disturbed by other work on the machine.
# Usage: bench/url/compare.sh [path/to/url_bench]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-"$here/../../build/bench/url/url_bench"}
if [ ! -x "$bench" ]; then
  echo "url_bench not found at $bench (build it, or pass its path)" >&2
  exit 1
fi
ours_rate() {
  "$bench" --benchmark_filter='BM_ParseAndHref$' --benchmark_min_time=1 \
    --benchmark_format=json | node -e '
      let text = "";
      process.stdin.on("data", (chunk) => (text += chunk));
      process.stdin.on("end", () => {
        const run = JSON.parse(text).benchmarks.find((b) => b.name === "BM_ParseAndHref");
        console.log(Math.round(run.items_per_second));
      });'
}
node_rate() {
  node "$here/node_url_rate.mjs" | awk '{ print $2 }'
}
ours=0
theirs=0
for round in 1 2 3; do
  rate=$(ours_rate)
  [ "$rate" -gt "$ours" ] && ours=$rate
  rate=$(node_rate)
  [ "$rate" -gt "$theirs" ] && theirs=$rate
done
echo "url_bench: $ours URLs/s"
echo "node URL:  $theirs URLs/s"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio:     %.2fx\n", a / b }'
