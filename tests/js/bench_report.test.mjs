import assert from 'node:assert/strict';
import { test } from 'node:test';

import { collect, median, parseBenchmarkJson, reportLines } from '../../scripts/bench_report.mjs';

function run(name, realTime, extra = {}) {
  return { name, run_name: name, run_type: 'iteration', real_time: realTime, time_unit: 'ms', ...extra };
}

test('median of odd and even counts, whatever the order', () => {
  for (const [values, expected] of [
    [[3, 1, 2], 2],
    [[4, 1, 3, 2], 2.5],
    [[7], 7],
    [[10, 10, 1, 1000, 10], 10],
  ]) {
    assert.equal(median(values), expected, JSON.stringify(values));
  }
});

test('the two sides of a figure pair up despite the suffixes Google Benchmark adds', () => {
  const { figures, errors } = collect([
    {
      benchmarks: [
        run('startup/ours/iterations:1/manual_time', 110, { rss_mib: 150 }),
        run('startup/baseline/iterations:1/manual_time', 100, { rss_mib: 140 }),
        run('startup/ours/iterations:1/manual_time', 130, { rss_mib: 152 }),
        run('startup/baseline/iterations:1/manual_time', 90, { rss_mib: 138 }),
        run('startup/ours/iterations:1/manual_time', 120, { rss_mib: 151 }),
        run('startup/baseline/iterations:1/manual_time', 100, { rss_mib: 139 }),
        { ...run('startup/ours/iterations:1/manual_time_median', 999), run_type: 'aggregate' },
      ],
    },
  ]);
  assert.deepEqual(errors, []);
  assert.deepEqual([...figures.keys()], ['startup']);
  const [header, time, rss] = reportLines(figures).map((line) => line.split(/\s{2,}/));
  assert.deepEqual(header, ['figure', 'ours', 'baseline', 'ratio', 'runs']);
  assert.deepEqual(time, ['startup', '120 ms', '100 ms', '1.20', '3+3']);
  assert.deepEqual(rss, ['startup rss_mib', '151', '139', '1.09', '3+3']);
});

test('a figure without a baseline has no ratio, and a failed run is an error, not a value', () => {
  const { figures, errors } = collect([
    {
      benchmarks: [
        run('enqueue/ours', 5),
        run('enqueue/ours', 0, { error_occurred: true, error_message: 'no log' }),
      ],
    },
  ]);
  assert.deepEqual(errors, ['enqueue/ours: no log']);
  const [, line] = reportLines(figures).map((row) => row.split(/\s{2,}/));
  assert.deepEqual(line, ['enqueue', '5.000 ms', '-', '-', '1']);
});

test('NaN and inf in the aggregates do not make the file unreadable', () => {
  const document = parseBenchmarkJson('{"benchmarks": [{"cv": NaN, "max": inf, "min": -inf}]}');
  assert.deepEqual(document.benchmarks[0], { cv: null, max: null, min: null });
});
