// The baseline side of url_bench: node's URL class over corpus.txt, timed by
// node itself so that the pipe to url_bench is not counted.
//
// Prints "ready <urls> <href bytes>" once warmed up; then for each line "<n>"
// read from standard input it parses the corpus n times and prints the
// nanoseconds that took. Ends when standard input does.

import { readFileSync } from "node:fs";
import { createInterface } from "node:readline";

const corpusPath = process.argv[2] ?? new URL("./corpus.txt", import.meta.url);
const corpus = readFileSync(corpusPath, "utf8")
  .split("\n")
  .filter((line) => line.length > 0);

function parseAll() {
  let bytes = 0;
  for (const input of corpus) {
    bytes += new URL(input).href.length;
  }
  return bytes;
}

let sink = 0;
for (let i = 0; i < 2000; i += 1) {
  sink += parseAll();
}
process.stdout.write(`ready ${corpus.length} ${parseAll()}\n`);

for await (const line of createInterface({ input: process.stdin })) {
  const passes = Number(line);
  const start = process.hrtime.bigint();
  for (let i = 0; i < passes; i += 1) {
    sink += parseAll();
  }
  const elapsed = process.hrtime.bigint() - start;
  process.stdout.write(`${elapsed}\n`);
}
if (sink === 0) {
  process.exitCode = 1;
}
