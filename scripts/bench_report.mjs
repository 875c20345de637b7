// Reads the JSON that Google Benchmark binaries wrote (one file per binary,
// run with --benchmark_repetitions) and prints one line per figure: our
// median, the baseline's median from the same run and their ratio.
//
// A benchmark named "<figure>/ours" or "<figure>/baseline" is one side of a
// pair; any other name is a figure of its own. Besides the time, every user
// counter (and items per second) is a figure too, named "<figure> <counter>".
//
// Usage: node scripts/bench_report.mjs FILE.json...

import { readFileSync } from 'node:fs';

const STANDARD_KEYS = new Set([
  'name', 'family_index', 'per_family_instance_index', 'run_name', 'run_type', 'repetitions',
  'repetition_index', 'threads', 'iterations', 'real_time', 'cpu_time', 'time_unit',
  'bytes_per_second', 'label', 'error_occurred', 'error_message', 'aggregate_name',
  'aggregate_unit',
]);

// Google Benchmark writes NaN and inf (not JSON) for the spread of a constant counter.
export function parseBenchmarkJson(text) {
  return JSON.parse(text.replace(/:\s*-?(NaN|inf)\b/g, ': null'));
}

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 === 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// Google Benchmark appends its own settings ("/iterations:1", "/manual_time").
function figureName(runName) {
  return runName
    .split('/')
    .filter((part) => !/^(\w+:.*|manual_time|real_time)$/.test(part))
    .join('/');
}

function splitName(runName) {
  const match = /^(.*)\/(ours|baseline)$/.exec(figureName(runName));
  return match ? { figure: match[1], side: match[2] } : { figure: figureName(runName), side: 'ours' };
}

// figure -> metric -> side -> { unit, values[] }; the time comes first.
export function collect(documents) {
  const figures = new Map();
  const errors = [];
  const add = (figure, metric, side, unit, value) => {
    if (!figures.has(figure)) figures.set(figure, new Map());
    const metrics = figures.get(figure);
    if (!metrics.has(metric)) metrics.set(metric, {});
    const sides = metrics.get(metric);
    sides[side] ??= { unit, values: [] };
    sides[side].values.push(value);
  };
  for (const document of documents) {
    for (const run of document.benchmarks ?? []) {
      if (run.run_type === 'aggregate') continue;
      const runName = run.run_name ?? run.name;
      if (run.error_occurred) {
        errors.push(`${runName}: ${run.error_message}`);
        continue;
      }
      const { figure, side } = splitName(runName);
      add(figure, 'time', side, run.time_unit, run.real_time);
      for (const [key, value] of Object.entries(run)) {
        if (STANDARD_KEYS.has(key) || typeof value !== 'number') continue;
        add(figure, key === 'items_per_second' ? 'items/s' : key, side, '', value);
      }
    }
  }
  return { figures, errors };
}

function formatValue(value, unit) {
  if (value === undefined) return '-';
  const digits = Math.abs(value) >= 100 ? 0 : Math.abs(value) >= 10 ? 1 : 3;
  const text = Math.abs(value) >= 1e6 ? value.toExponential(3) : value.toFixed(digits);
  return unit ? `${text} ${unit}` : text;
}

export function reportLines(figures) {
  const rows = [['figure', 'ours', 'baseline', 'ratio', 'runs']];
  const names = [...figures.keys()].sort();
  for (const figure of names) {
    const metrics = figures.get(figure);
    for (const [metric, sides] of metrics) {
      const ours = sides.ours && median(sides.ours.values);
      const baseline = sides.baseline && median(sides.baseline.values);
      const unit = (sides.ours ?? sides.baseline).unit;
      const ratio = ours !== undefined && baseline ? (ours / baseline).toFixed(2) : '-';
      const runs = [sides.ours, sides.baseline].filter(Boolean).map((s) => s.values.length);
      rows.push([
        metric === 'time' ? figure : `${figure} ${metric}`,
        formatValue(ours, unit),
        formatValue(baseline, unit),
        ratio,
        runs.join('+'),
      ]);
    }
  }
  const widths = rows[0].map((_, column) => Math.max(...rows.map((row) => row[column].length)));
  return rows.map((row) =>
    row.map((cell, column) => (column === 0 ? cell.padEnd(widths[column]) : cell.padStart(widths[column]))).join('  '),
  );
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const documents = [];
  const unreadable = [];
  for (const path of process.argv.slice(2)) {
    try {
      const text = readFileSync(path, 'utf8');
      // A binary whose benchmarks all miss the filter writes nothing.
      if (text.trim() !== '') documents.push(parseBenchmarkJson(text));
    } catch (error) {
      unreadable.push(`${path}: ${error.message}`);
    }
  }
  const { figures, errors } = collect(documents);
  for (const line of reportLines(figures)) console.log(line);
  for (const line of [...unreadable, ...errors]) console.error(`error: ${line}`);
  process.exitCode = unreadable.length + errors.length > 0 ? 1 : 0;
}
