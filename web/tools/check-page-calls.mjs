// The page–game contract, both halves: every call platform/web/PageCalls.h and Host.h
// make into the page is one that platform/web/host.js's tovaloHost implements, and the
// page offers nothing the game does not call. The view's verbs, which cross only in
// apply's batch, are those that view.js's batch applies, no more and no fewer.
//   node web/tools/check-page-calls.mjs
import fs from 'node:fs';

const read = (rel) => fs.readFileSync(new URL(`../../${rel}`, import.meta.url), 'utf8');
const header = read('platform/web/PageCalls.h') + read('platform/web/Host.h');
const calls = [...header.matchAll(/(?:call|Call)(?:<[^>]*>)?\("([A-Za-z]+)"|Add\("([A-Za-z]+)"/g)];
const called = new Set(calls.map((m) => m[1] || m[2]));
const batched = new Set(calls.filter((m) => m[2]).map((m) => m[2]));

// The keys of the object literal that opens with the line `opening`, one level in
// (two spaces): `name,` or `name(...) {` or `name: ...`.
function keysOf(rel, opening) {
  const lines = read(rel).split('\n');
  const keys = new Set();
  for (let i = 0; i < lines.length; ++i) {
    if (lines[i] !== opening) continue;
    for (++i; i < lines.length && !/^\}/.test(lines[i]); ++i) {
      const m = /^ {2}(?:async )?([A-Za-z]+)\s*(?:\(|,|:)/.exec(lines[i]);
      if (m) keys.add(m[1]);
    }
  }
  return keys;
}
const offered = keysOf('platform/web/host.js', 'export const host = {');
const applied = keysOf('platform/web/view.js', 'const BATCH = {');

let failed = false;
/**
 * @param {Set<string>} want
 * @param {Set<string>} have
 * @param {string} lacking what to say of the names want has and have lacks
 * @param {string} extra what to say of those only have has
 */
function compare(want, have, lacking, extra) {
  const missing = [...want].filter((v) => !have.has(v)).sort();
  const unused = [...have].filter((v) => !want.has(v)).sort();
  if (missing.length) console.error(`${lacking}: ${missing.join(', ')}`);
  if (unused.length) console.error(`${extra}: ${unused.join(', ')}`);
  if (missing.length || unused.length) failed = true;
}
// The batched verbs reach the page only inside apply's batch.
const crossing = new Set([...called].filter((v) => !batched.has(v)));
compare(crossing, offered, 'the game calls what the page does not offer', 'the page offers what the game never calls');
compare(batched, applied, "the game's view batch holds verbs that view.js does not apply", 'view.js applies verbs the game never batches');
if (called.size === 0 || batched.size === 0) {
  console.error('no call found in platform/web/PageCalls.h');
  failed = true;
}
if (failed) process.exit(1);
console.log(`page calls: ${called.size} (${batched.size} of them in the view's batch), each offered by the page and nothing more`);
