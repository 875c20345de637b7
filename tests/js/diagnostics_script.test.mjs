// The page diagnostics script in a bare context of its own: the message it
// builds for a logged value must be the one the plain walk over every key of
// Object.keys gives, for arrays, typed arrays, sparse arrays and array-likes.

import assert from 'node:assert/strict';
import fs from 'node:fs';
import { describe, it } from 'node:test';
import vm from 'node:vm';

const SCRIPT = fs.readFileSync(new URL('../../web/diagnostics.js', import.meta.url), 'utf8');
const CONFIG = '{"origins":["https://app.example.test"]});';
const KEY_WALK = 'for (const key of firstKeys(value))';

// The same script, listing every key before it reads the first 24.
const ALL_KEYS_SCRIPT = SCRIPT.replace(KEY_WALK, 'for (const key of Object.keys(value).slice(0, 24))');

// Installs `source` in a new context and answers a function that logs the
// value of an expression evaluated there and gives the message sent for it.
function page(source) {
  const records = [];
  const context = vm.createContext({
    location: { protocol: 'https:', host: 'app.example.test', href: 'https://app.example.test/' },
    console: { error() {}, warn() {} },
    crypto: { randomUUID: () => 'page-1' },
    performance: { getEntriesByType: () => [] },
    navigator: { onLine: true },
    document: { visibilityState: 'visible' },
    addEventListener() {},
    __sash: {
      invoke(command, args) {
        records.push(args.record);
        return Promise.resolve();
      },
    },
  });
  vm.runInContext('globalThis.window = globalThis; globalThis.top = globalThis;', context);
  vm.runInContext(source + CONFIG, context);
  return (expression) => {
    vm.runInContext(`console.error(${expression});`, context);
    const record = records.at(-1);
    assert.equal(record.event, 'console_error');
    return record.message;
  };
}

const logged = (expression) => page(SCRIPT)(expression);
const loggedWithAllKeys = (expression) => page(ALL_KEYS_SCRIPT)(expression);

describe('the diagnostics script', () => {
  it('still walks the keys where the test expects it to', () => {
    assert.ok(SCRIPT.includes(KEY_WALK));
    assert.notEqual(ALL_KEYS_SCRIPT, SCRIPT);
  });
});

describe('a logged value gives the message of the walk over all its keys', () => {
  const cases = [
    ['empty array', '[]'],
    ['array of one string', "['only']"],
    ['array of 23', 'Array.from({ length: 23 }, (_, i) => i)'],
    ['array of 24', 'Array.from({ length: 24 }, (_, i) => "v" + i)'],
    ['array of 25', 'Array.from({ length: 25 }, (_, i) => i)'],
    ['array of 100000', 'Array.from({ length: 100000 }, (_, i) => i)'],
    ['array with named keys', "Object.assign([1, 2, 3], { name: 'n', other: { deep: [1] } })"],
    ['array of 24 with a named key', "Object.assign(Array.from({ length: 24 }, (_, i) => i), { name: 'n' })"],
    ['nested arrays', '[[1, [2, [3, [4]]]], { a: [5] }]'],
    ['array with a secret key', "Object.assign(['x'], { token: 'secret' })"],
    ['array with a getter at index 0', "Object.defineProperty([1, 2], 0, { get() { throw new Error('called'); }, enumerable: true })"],
    ['array with a hidden index', 'Object.defineProperty(Array.from({ length: 30 }, (_, i) => i), 3, { value: 3, enumerable: false })'],
    ['array under an enumerable key of Array.prototype', "(Array.prototype.extra = 'inherited', Array.from({ length: 30 }, (_, i) => i))"],
    ['array with holes', '[1, , 3, , 5]'],
    ['holes only', 'new Array(500000)'],
    ['a hole in the first 24 of a long array', '(() => { const a = Array.from({ length: 40 }, (_, i) => i); delete a[5]; return a; })()'],
    ['far elements only', '(() => { const a = []; a[30] = "x"; a[1000000] = "y"; a.name = "n"; return a; })()'],
    ['long array of holes with a few elements', '(() => { const a = new Array(1e6); a[2] = "two"; a[999999] = "last"; return a; })()'],
    ['holes in the first 24 of an array of 1000000', '(() => { const a = new Array(1e6).fill(0); delete a[0]; delete a[3]; return a; })()'],
    ['24 elements spread over the first 2400 indices', '(() => { const a = new Array(1e5); for (let i = 0; i < 2400; i += 100) a[i] = i; return a; })()'],
    ['fewer than 24 elements in a short holey array', '(() => { const a = new Array(3000); for (let i = 0; i < 3000; i += 200) a[i] = i; a.name = "n"; return a; })()'],
    ['elements only past the first thousands of indices', '(() => { const a = []; a[5000] = "x"; a[20000] = "y"; a.name = "n"; return a; })()'],
    ['array subclass', 'new (class List extends Array {})(1, 2, 3)'],
    ['proxy of an array', 'new Proxy(Array.from({ length: 30 }, (_, i) => i), {})'],
    ['Uint8Array of 0', 'new Uint8Array(0)'],
    ['Uint8Array of 5', 'new Uint8Array([1, 2, 3, 4, 5])'],
    ['Uint8Array of 24', 'new Uint8Array(24).fill(7)'],
    ['Uint8Array of 1000000', 'new Uint8Array(1e6)'],
    ['Float64Array with special numbers', 'new Float64Array([NaN, Infinity, -0, 1.5, ...new Array(30).fill(2)])'],
    ['BigInt64Array', 'new BigInt64Array([1n, -2n, ...new Array(30).fill(3n)])'],
    ['typed array with a named key', "Object.assign(new Int16Array(3), { label: 'l' })"],
    ['typed array on a shared offset', 'new Uint16Array(new ArrayBuffer(100), 10, 40)'],
    ['DataView', 'new DataView(new ArrayBuffer(8))'],
    ['ArrayBuffer', 'new ArrayBuffer(8)'],
    ['array-like', "({ length: 3, 0: 'a', 1: 'b', 2: 'c' })"],
    ['array-like claiming a huge length', "({ length: 1e9, 0: 'a' })"],
    ['array-like with 24 indices and more', 'Object.fromEntries(Array.from({ length: 40 }, (_, i) => [i, i]))'],
    ['object of 30 keys', "Object.fromEntries(Array.from({ length: 30 }, (_, i) => ['k' + i, i]))"],
    ['object of 100000 keys', "Object.fromEntries(Array.from({ length: 100000 }, (_, i) => ['k' + i, i]))"],
    ['object with integer and string keys', "({ b: 1, 2: 'two', a: 2, 1: 'one' })"],
    ['object with inherited keys', "Object.assign(Object.create({ inherited: 1, shadowed: 2 }), { own: 3, shadowed: 4 })"],
    ['object with a hidden key shadowing an inherited one', "Object.defineProperty(Object.create({ k: 'inherited' }), 'k', { value: 'own', enumerable: false })"],
    ['object over a Proxy that refuses to list its keys', "Object.assign(Object.create(new Proxy({}, { ownKeys() { throw new Error('listed'); } })), { a: 1 })"],
    ['object without a prototype', "Object.assign(Object.create(null), { __proto__: 1, x: 2 })"],
    ['arguments', '(function () { return arguments; })(1, "two", [3])'],
    ['String object', "new String('abc')"],
    ['Map and Set', '[new Map([[1, 2]]), new Set([1])]'],
    ['circular array', '(() => { const a = [1]; a.push(a); return a; })()'],
  ];
  for (const [name, expression] of cases) {
    it(name, () => assert.equal(logged(expression), loggedWithAllKeys(expression)));
  }

  it('keeps the messages the walk is known for', () => {
    const table = [
      ["['only']", '{"0":"only"}'],
      ['[1, , 3]', '{"0":1,"2":3}'],
      ['new Uint8Array([1, 2])', '{"0":1,"1":2}'],
      ['new Array(5)', '{}'],
      ["({ length: 2, 0: 'a' })", '{"0":"a","length":2}'],
      ["Object.assign(Object.create(new Proxy({}, { ownKeys() { throw new Error('listed'); } })), { a: 1 })", '{"a":1}'],
    ];
    for (const [expression, message] of table) {
      assert.equal(logged(expression), message, expression);
    }
  });

  it('reads only the first 24 elements of a long array', () => {
    const message = logged(
      'new Proxy(Array.from({ length: 1000 }, (_, i) => i), { ownKeys() { throw new Error("listed"); } })',
    );
    assert.deepEqual(Object.keys(JSON.parse(message)), Array.from({ length: 24 }, (_, i) => String(i)));
  });

  it('reads a holey array index by index, without listing its keys', () => {
    const message = logged(
      'new Proxy((() => { const a = Array.from({ length: 1000 }, (_, i) => i); delete a[0]; delete a[7]; return a; })(),' +
        ' { ownKeys() { throw new Error("listed"); } })',
    );
    const expected = Array.from({ length: 26 }, (_, i) => String(i)).filter((key) => key !== '0' && key !== '7');
    assert.deepEqual(Object.keys(JSON.parse(message)), expected);
  });
});
