// The browser bench: the web app in Debian's chromium against a real
// tovalo-server, measuring
//   1. bytes of the first load, as sent and gzip-compressed, with and without
//      fonts, pictures and sounds;
//   2. time from navigation to an interactive "Player" screen, to the roster
//      painted before the game runs, and to the largest contentful paint, at 4x
//      CPU slowdown on a Fast-3G network (median of cold loads);
//   3. for taps on next, from the release's timestamp as the page receives it:
//      the time to the new card's text on screen less the card's designed hide
//      time (0.5 s), the time to the first visible response (also from the moment
//      the release reached the page: chromium's own delivery apart), and the longest
//      main-thread task during a card change (median and p95);
//   4. the same first steps (a name typed, add tapped, the row shown) on the
//      app and on a 2 KB page served by the same server: the floor that the
//      network profile alone sets;
//   5. memory (JS heap after a collection, and the wasm memory) after 50 and
//      after 500 cards;
//   6. time from navigation to every row of a stored roster of 2,000 and of
//      8,000 names on screen, at 4x CPU slowdown.
// Figures only: nothing here passes or fails.
//   node bench/browser/run.mjs [--taps 200] [--loads 5]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { addPlayers, appDir, byName, confirmWarningPanel, launchBrowser, nextCard, openApp, PHONE, setSips, startServer, waitForCard } from '../../e2e/support.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const TAPS = arg('taps', 200);
const LOADS = arg('loads', 5);
const HIDE_SECONDS = 0.5;
// DevTools' "Fast 3G".
const FAST_3G = { offline: false, latency: 562.5, downloadThroughput: (1.6 * 1024 * 1024 / 8) * 0.9, uploadThroughput: (750 * 1024 / 8) * 0.9 };

const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(q * (s.length - 1) + 0.5))] : NaN;
};
const ms = (x) => `${x.toFixed(1)} ms`;
const kb = (x) => `${(x / 1024).toFixed(1)} KB`;

function kindOf(url) {
  if (/\.(woff2?|ttf|otf)(\?|$)/.test(url)) return 'fonts';
  if (/\.(png|svg|jpe?g|webp|gif|ico)(\?|$)/.test(url)) return 'pictures';
  if (/\.(mp3|ogg|wav|m4a)(\?|$)/.test(url)) return 'sounds';
  return 'app';
}

async function page(browser, { network } = {}) {
  const context = await browser.newContext(PHONE);
  const p = await context.newPage();
  const cdp = await context.newCDPSession(p);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  if (network) await cdp.send('Network.emulateNetworkConditions', network);
  return { context, page: p, cdp };
}

async function firstLoadBytes(browser, url) {
  const { context, page: p, cdp } = await page(browser);
  const sent = new Map();
  const urls = new Map();
  cdp.on('Network.responseReceived', (e) => urls.set(e.requestId, e.response.url));
  cdp.on('Network.loadingFinished', (e) => sent.set(e.requestId, e.encodedDataLength));
  const bodies = [];
  p.on('response', async (r) => {
    if (r.request().method() !== 'GET') return;
    try {
      bodies.push({ url: r.url(), bytes: await r.body() });
    } catch {
      // a response without a body
    }
  });
  await openApp(p, url);
  await p.waitForTimeout(1500); // what the page loads after it is ready (languages, the worker)
  const totals = { app: { sent: 0, gzip: 0 }, fonts: { sent: 0, gzip: 0 }, pictures: { sent: 0, gzip: 0 }, sounds: { sent: 0, gzip: 0 } };
  for (const [id, n] of sent) {
    const u = urls.get(id);
    if (u) totals[kindOf(u)].sent += n;
  }
  for (const b of bodies) totals[kindOf(b.url)].gzip += zlib.gzipSync(b.bytes, { level: 9 }).length;
  // The offline worker's own downloads are not the page's: what it stored, and when it
  // began against the game's start.
  const worker = await p.evaluate(async () => {
    const reg = await Promise.race([navigator.serviceWorker.ready, new Promise((r) => setTimeout(() => r(null), 30000))]);
    if (!reg) return null;
    let bytes = 0;
    let count = 0;
    for (const key of await caches.keys()) {
      const cache = await caches.open(key);
      for (const request of await cache.keys()) {
        bytes += (await (await cache.match(request)).arrayBuffer()).byteLength;
        ++count;
      }
    }
    const at = (name) => (performance.getEntriesByName(name)[0] || { startTime: NaN }).startTime;
    return { bytes, count, ready: at('tovalo-ready'), began: at('tovalo-worker') };
  });
  const files = bodies.filter((b) => kindOf(b.url) === 'app').map((b) => `${new URL(b.url).pathname} ${kb(b.bytes.length)} (gzip ${kb(zlib.gzipSync(b.bytes, { level: 9 }).length)})`);
  await context.close();
  return { totals, files, worker };
}

async function timeToPlayer(browser, url) {
  const times = { ready: [], painted: [], largest: [] };
  for (let i = 0; i < LOADS; ++i) {
    const { context, page: p } = await page(browser, { network: FAST_3G });
    // When the first screen painted before the game runs is on the page.
    await p.addInitScript(() => {
      new MutationObserver((changes, observer) => {
        if (!document.querySelector('[data-preview]')) return;
        window.__painted = performance.now();
        observer.disconnect();
      }).observe(document, { childList: true, subtree: true });
      // The largest paint as the browser reports it (nothing is pressed in this load).
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.__largest = e.startTime;
      }).observe({ type: 'largest-contentful-paint', buffered: true });
    });
    await p.goto(url, { waitUntil: 'commit' });
    await p.waitForSelector('body[data-ready="true"][data-screen="Player"]', { timeout: 120000 });
    await byName(p, 'fieldname').waitFor({ state: 'visible' });
    // A frame after the start, for the browser to report what the start painted.
    await p.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 100))));
    const t = await p.evaluate(() => ({ ready: performance.getEntriesByName('tovalo-ready')[0].startTime, painted: window.__painted, largest: window.__largest }));
    times.ready.push(t.ready);
    if (t.painted !== undefined) times.painted.push(t.painted);
    if (t.largest !== undefined) times.largest.push(t.largest);
    await context.close();
  }
  return times;
}

// In the page: every tap on next, when the card showed again with its new
// text, and the first change of anything on the page after it; each counted
// at the next frame, when it is painted.
const TAP_PROBE = () => {
  const probe = { taps: [], maxTask: 0 };
  window.__probe = probe;
  let current = null;
  const atNextFrame = (fn) => requestAnimationFrame(() => fn(performance.now()));
  document.addEventListener('pointerdown', (e) => {
    if (!e.target.closest('[data-name="clicknextButton"]')) return;
    current = { tap: e.timeStamp, handled: performance.now(), first: null, text: null, hid: false };
    probe.taps.push(current);
  }, true);
  // The game answers at the release: the times count from its timestamp.
  document.addEventListener('pointerup', (e) => {
    if (current && current.release === undefined) {
      current.release = e.timeStamp;
      current.received = performance.now();
    }
  }, true);
  new MutationObserver(() => {
    const c = current;
    if (!c) return;
    if (c.first === null) {
      c.first = -1;
      c.mutated = performance.now();
      atNextFrame((t) => { c.first = t; });
    }
    // The new card is on screen when the card, its text already set, shows again.
    const card = document.querySelector('[data-name="animcontent"]');
    if (card && c.text === null) {
      const showing = card.classList.contains('anim-isShow');
      if (!showing) c.hid = true;
      else if (c.hid) {
        c.text = -1;
        atNextFrame((t) => { c.text = t; });
      }
    }
  }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
  // The longest single animation-frame callback or event task while cards change.
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    const start = performance.now();
    cb(t);
    probe.maxTask = Math.max(probe.maxTask, performance.now() - start);
  });
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) probe.maxTask = Math.max(probe.maxTask, e.duration);
    }).observe({ type: 'longtask', buffered: false });
  } catch {
    // no long-task timing in this browser
  }
};

async function tapLatency(browser, url) {
  const { context, page: p } = await page(browser);
  await context.addInitScript(TAP_PROBE);
  await openApp(p, url);
  await addPlayers(p, ['Ann', 'Bob', 'Cem']);
  await setSips(p, 2, 4);
  await byName(p, 'btnplay').tap();
  await p.waitForSelector('body[data-screen="Level"]');
  await byName(p, 'btnlevel0').tap();
  await waitForCard(p);
  const excess = [];
  const first = [];
  const firstFromReceipt = [];
  const tasks = [];
  const clicks = [];
  for (let i = 0; i < TAPS; ++i) {
    if (await byName(p, 'duelCanvas').isVisible()) {
      await byName(p, 'btncloseduel').tap();
      await p.waitForFunction(() => document.querySelector('[data-name="duelCanvas"]').hidden);
    }
    await p.evaluate(() => { window.__probe.maxTask = 0; });
    await byName(p, 'clicknextButton').tap();
    const t = await p.waitForFunction(() => {
      const last = window.__probe.taps[window.__probe.taps.length - 1];
      return last && last.text > 0 && last.first > 0 && last.release !== undefined ? { ...last, maxTask: window.__probe.maxTask } : null;
    }, null, { timeout: 10000 }).then((h) => h.jsonValue()).catch(async (e) => {
      throw new Error(`tap ${i}: ${e.message}; probe ${JSON.stringify(await p.evaluate(() => window.__probe))}`);
    });
    excess.push(t.text - t.release - HIDE_SECONDS * 1000);
    first.push(t.first - t.release);
    firstFromReceipt.push(t.first - t.received);
    tasks.push(t.maxTask);
    clicks.push(t.release - t.tap);
    if (process.env.TOVALO_BENCH_DEBUG) console.log(JSON.stringify(t));
  }
  await context.close();
  return { excess, first, firstFromReceipt, tasks, clicks };
}

// A 2 KB page with a name field and an add button, beside the app in a copy of its folder.
const FLOOR_HTML = `<!doctype html><html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1"><title>floor</title>
<script src="floor.js" defer></script></head><body>
<label for="fieldname">Player name</label><input id="fieldname" data-name="fieldname">
<button data-name="btnadd">Add</button><ol data-name="objparent"></ol>
${'<!-- padding to the size of a small page -->\n'.repeat(36)}</body></html>`;
const FLOOR_JS = `document.querySelector('[data-name="btnadd"]').addEventListener('click', () => {
  const li = document.createElement('li');
  li.className = 'roster-row';
  li.textContent = document.getElementById('fieldname').value;
  document.querySelector('[data-name="objparent"]').append(li);
});`;

// Navigation to a row made by a typed name and a tap on add, with the network's round
// trips, typed as a person would: as soon as the field shows (the app's may be the
// roster painted before the game runs, which keeps what is typed and pressed there),
// not at the load event, which waits for fonts and pictures the steps do not need.
async function timeToFirstRow(browser, url, { app }) {
  const times = [];
  for (let i = 0; i < LOADS; ++i) {
    const { context, page: p } = await page(browser, { network: FAST_3G });
    const start = Date.now();
    await p.goto(url, { waitUntil: 'commit' });
    await byName(p, 'fieldname').waitFor({ state: 'visible', timeout: 60000 });
    // The app on a first start: the adults-only warning is accepted first. The floor's
    // field works once its script has run.
    if (app) await confirmWarningPanel(p);
    else await p.waitForLoadState('domcontentloaded');
    await byName(p, 'fieldname').fill('Ann');
    await byName(p, 'btnadd').tap();
    await p.locator('[data-name="objparent"] .roster-row').first().waitFor({ state: 'visible', timeout: 60000 });
    times.push(Date.now() - start);
    await context.close();
  }
  return times;
}

async function memoryOverCards(browser, url) {
  const { context, page: p, cdp } = await page(browser);
  await openApp(p, url);
  await addPlayers(p, ['Ann', 'Bob', 'Cem']);
  await byName(p, 'btnplay').tap();
  await p.waitForSelector('body[data-screen="Level"]');
  await byName(p, 'btnlevel4').tap();
  await waitForCard(p);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });  // memory, not speed
  await cdp.send('Performance.enable');
  const measure = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    const { metrics } = await cdp.send('Performance.getMetrics');
    const heap = metrics.find((m) => m.name === 'JSHeapUsedSize').value;
    const wasm = await p.evaluate(() => window.tovaloHost.wasmMemoryBytes());
    return { heap, wasm, total: heap + wasm };
  };
  const at = {};
  for (let card = 1; card <= 500; ++card) {
    await nextCard(p);
    if (card === 50 || card === 500) at[card] = await measure();
  }
  await context.close();
  return at;
}

async function timeToStoredRoster(browser, url, count) {
  const { context, page: p } = await page(browser);
  const names = Array.from({ length: count }, (_, i) => `Player ${i + 1}`).join('=');
  await context.addInitScript((v) => {
    if (!localStorage.getItem('tovalo.pref.brevoxplayers')) localStorage.setItem('tovalo.pref.brevoxplayers', v);
  }, `s${names}`);
  const start = Date.now();
  await p.goto(url);
  await p.waitForFunction(
    (n) => document.querySelectorAll('[data-name="objparent"] [data-name="txtname"]').length === n,
    count, { timeout: 300000, polling: 100 },
  );
  const took = Date.now() - start;
  await context.close();
  return took;
}

const floorDir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovalo-floor-'));
fs.cpSync(appDir, floorDir, { recursive: true });
fs.writeFileSync(path.join(floorDir, 'floor.html'), FLOOR_HTML);
fs.writeFileSync(path.join(floorDir, 'floor.js'), FLOOR_JS);
const server = await startServer({ app: floorDir });
const browser = await launchBrowser();
try {
  const bytes = await firstLoadBytes(browser, server.url);
  const t = bytes.totals;
  const all = (k) => t.app[k] + t.fonts[k] + t.pictures[k] + t.sounds[k];
  console.log('first load (cold cache), bytes');
  console.log(`  without fonts, pictures, sounds: sent ${kb(t.app.sent)}, gzip ${kb(t.app.gzip)}`);
  console.log(`  everything:                      sent ${kb(all('sent'))}, gzip ${kb(all('gzip'))}`);
  for (const k of ['fonts', 'pictures', 'sounds']) console.log(`    ${k}: sent ${kb(t[k].sent)}, gzip ${kb(t[k].gzip)}`);
  for (const f of bytes.files) console.log(`    ${f}`);
  const w = bytes.worker;
  if (w) console.log(`  the offline worker, after the page: ${w.count} files, ${kb(w.bytes)} stored; began ${ms(w.began)} after navigation, the game interactive at ${ms(w.ready)}`);
  else console.log('  the offline worker: not installed within 30 s');

  const loads = await timeToPlayer(browser, server.url);
  console.log(`navigation to an interactive Player screen (4x CPU, Fast 3G, ${LOADS} cold loads): median ${ms(quantile(loads.ready, 0.5))}, max ${ms(Math.max(...loads.ready))}`);
  console.log(`  the roster painted before the game runs: median ${ms(quantile(loads.painted, 0.5))} (${loads.painted.length} of ${LOADS} loads painted it)`);
  console.log(`  the largest contentful paint: median ${ms(quantile(loads.largest, 0.5))}, max ${ms(Math.max(...loads.largest))}`);

  const taps = await tapLatency(browser, server.url);
  console.log(`tap on next, ${TAPS} taps at 4x CPU (frame 16.7 ms):`);
  console.log(`  new card text on screen, beyond the 500 ms hide: median ${ms(quantile(taps.excess, 0.5))}, p95 ${ms(quantile(taps.excess, 0.95))}`);
  console.log(`  first visible response:                        median ${ms(quantile(taps.first, 0.5))}, p95 ${ms(quantile(taps.first, 0.95))}`);
  console.log(`    from the release's delivery to the page:     median ${ms(quantile(taps.firstFromReceipt, 0.5))}, p95 ${ms(quantile(taps.firstFromReceipt, 0.95))}`);
  console.log(`  chromium's touch, press to release (not counted): median ${ms(quantile(taps.clicks, 0.5))}, p95 ${ms(quantile(taps.clicks, 0.95))}`);
  console.log(`  longest task during a card change:             median ${ms(quantile(taps.tasks, 0.5))}, p95 ${ms(quantile(taps.tasks, 0.95))}`);

  const app = await timeToFirstRow(browser, `${server.url}/`, { app: true });
  const floor = await timeToFirstRow(browser, `${server.url}/floor.html`, { app: false });
  console.log(`navigation to a first roster row (a name typed, add tapped; 4x CPU, Fast 3G, ${LOADS} cold loads):`);
  console.log(`  the app: median ${ms(quantile(app, 0.5))}; a 2 KB page (floor): median ${ms(quantile(floor, 0.5))}; beyond the floor: ${ms(quantile(app, 0.5) - quantile(floor, 0.5))}`);

  const mem = await memoryOverCards(browser, server.url);
  const mb = (x) => `${(x / 1048576).toFixed(2)} MB`;
  for (const n of [50, 500]) console.log(`memory after ${n} cards: JS heap ${mb(mem[n].heap)}, wasm ${mb(mem[n].wasm)}, together ${mb(mem[n].total)}`);
  console.log(`  500 cards against 50: ${((mem[500].total / mem[50].total - 1) * 100).toFixed(1)} %`);

  for (const n of [2000, 8000]) console.log(`navigation to a stored roster of ${n} names on screen (4x CPU): ${ms(await timeToStoredRoster(browser, server.url, n))}`);
} finally {
  await browser.close();
  await server.stop();
  fs.rmSync(floorDir, { recursive: true, force: true });
}
