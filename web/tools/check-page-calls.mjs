// The page–game contract, both halves: every call platform/web/PageCalls.h (and the
// view's batch in Host.h) makes into the page is one that web/app.js's tovaloHost
// implements, and the page offers nothing the game does not call.
//   node web/tools/check-page-calls.mjs
import fs from 'node:fs';

const read = (rel) => fs.readFileSync(new URL(`../../${rel}`, import.meta.url), 'utf8');
const header = read('platform/web/PageCalls.h') + read('platform/web/Host.h');
const called = new Set([...header.matchAll(/(?:call|Call)(?:<[^>]*>)?\("([A-Za-z]+)"|Add\("([A-Za-z]+)"/g)].map((m) => m[1] || m[2]));

// The host's verbs: the keys of `const host = { ... };` and of `Object.assign(host, { ... });`,
// one level in (four spaces).
const app = read('web/app.js').split('\n');
const offered = new Set();
for (let i = 0; i < app.length; ++i) {
  if (app[i] !== '  const host = {' && app[i] !== '  Object.assign(host, {') continue;
  for (++i; i < app.length && !/^ {2}\}/.test(app[i]); ++i) {
    const m = /^ {4}(?:async )?([A-Za-z]+)\s*(?:\(|,|:)/.exec(app[i]);
    if (m) offered.add(m[1]);
  }
}

const missing = [...called].filter((v) => !offered.has(v)).sort();
const unused = [...offered].filter((v) => !called.has(v)).sort();
if (missing.length || unused.length || called.size === 0) {
  if (missing.length) console.error(`the game calls what the page does not offer: ${missing.join(', ')}`);
  if (unused.length) console.error(`the page offers what the game never calls: ${unused.join(', ')}`);
  if (called.size === 0) console.error('no call found in platform/web/PageCalls.h');
  process.exit(1);
}
console.log(`page calls: ${called.size}, each offered by the page and nothing more`);
