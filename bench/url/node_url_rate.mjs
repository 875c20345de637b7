// Parses corpus.txt with the URL class built into node and prints the rate
// in URLs per second, the figure compare.sh sets beside url_bench.

import { readFileSync } from "node:fs";

const corpusPath = new URL("./corpus.txt", import.meta.url);
const corpus = readFileSync(corpusPath, "utf8").split("\n").filter((line) => line.length > 0);

function parseAll() {
  let bytes = 0;
  for (const input of corpus) {
    bytes += new URL(input).href.length;
  }
  return bytes;
}

for (let i = 0; i < 2000; i += 1) {
  parseAll();
}

const minimumNanoseconds = 1000000000n;
let rounds = 0;
let sink = 0;
const start = process.hrtime.bigint();
let elapsed = 0n;
while (elapsed < minimumNanoseconds) {
  for (let i = 0; i < 100; i += 1) {
    sink += parseAll();
  }
  rounds += 100;
  elapsed = process.hrtime.bigint() - start;
}
const urlsPerSecond = (rounds * corpus.length) / (Number(elapsed) / 1e9);
console.log(`node_urls_per_second ${Math.round(urlsPerSecond)} (${sink > 0 ? "ok" : "empty"})`);
