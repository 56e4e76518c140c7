// Lighthouse's mobile scores (performance, accessibility, best practices) of the
// built web app, served by a real tovalo-server on a fresh SQLite database.
// Figures only: nothing here passes or fails.
//   (cd bench/lighthouse && npm ci) && node bench/lighthouse/run.mjs [--runs 3]
import lighthouse from 'lighthouse';
import * as chromeLauncher from 'chrome-launcher';
import { startServer } from '../../e2e/support.mjs';

const i = process.argv.indexOf('--runs');
const RUNS = i > 0 ? Number(process.argv[i + 1]) : 3;
const CATEGORIES = ['performance', 'accessibility', 'best-practices'];

const flags = ['--headless=new', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
  '--disable-sync', '--no-first-run'];
// Chromium refuses to start as root without it; users' machines do not need it.
if (process.getuid?.() === 0) flags.push('--no-sandbox');

const server = await startServer();
const scores = Object.fromEntries(CATEGORIES.map((c) => [c, []]));
const audits = new Map();
try {
  for (let run = 0; run < RUNS; ++run) {
    const chrome = await chromeLauncher.launch({ chromePath: process.env.TOVALO_CHROMIUM || '/usr/bin/chromium', chromeFlags: flags });
    try {
      const result = await lighthouse(`${server.url}/`, { port: chrome.port, output: 'json', logLevel: 'error',
        onlyCategories: CATEGORIES });
      for (const c of CATEGORIES) scores[c].push(Math.round(result.lhr.categories[c].score * 100));
      // What held a score below 100, to know what limits it.
      for (const c of CATEGORIES)
        for (const ref of result.lhr.categories[c].auditRefs) {
          const a = result.lhr.audits[ref.id];
          if (ref.weight > 0 && a.score !== null && a.score < 1) audits.set(`${c}: ${a.id}`, a.displayValue || a.title);
        }
      const m = result.lhr.audits;
      console.log(`run ${run + 1}: FCP ${m['first-contentful-paint'].displayValue}, LCP ${m['largest-contentful-paint'].displayValue}, ` +
        `TBT ${m['total-blocking-time'].displayValue}, CLS ${m['cumulative-layout-shift'].displayValue}`);
    } finally {
      await chrome.kill();
    }
  }
} finally {
  await server.stop();
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
for (const c of CATEGORIES) console.log(`${c}: median ${median(scores[c])} (runs: ${scores[c].join(', ')})`);
if (audits.size) {
  console.log('below full marks:');
  for (const [k, v] of audits) console.log(`  ${k} — ${v}`);
}
