// What the end-to-end flows share: a real tovalo-server on SQLite serving the
// built app on a free loopback port, Debian's chromium through playwright-core
// in a phone's viewport with touch and a 4x slower CPU, and a watch on every
// page for console errors and content-policy violations.
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

function firstExisting(candidates) {
  return candidates.find((p) => p && fs.existsSync(p));
}

export const serverBin = firstExisting([
  process.env.TOVALO_SERVER_BIN,
  path.join(root, 'build/release/server/tovalo-server'),
  path.join(root, 'build/asan/server/tovalo-server'),
  path.join(root, 'build/debug/server/tovalo-server'),
]);
export const appDir = process.env.TOVALO_APP_DIR || path.join(root, 'build/wasm/app');
// Until the pictures and sounds are part of the build, their absence is not the app's fault.
const assetsBuilt = fs.existsSync(path.join(appDir, 'assets'));

export const CPU_SLOWDOWN = 4;
export const PHONE = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function waitHealthy(url, child, deadlineMs) {
  const end = Date.now() + deadlineMs;
  while (Date.now() < end) {
    if (child.exitCode !== null) throw new Error(`tovalo-server exited with ${child.exitCode}`);
    try {
      const r = await fetch(`${url}/healthz`);
      if (r.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('tovalo-server did not answer /healthz in time');
}

// A server on its own fresh database, serving the built app (or another folder given as
// app) on a free port (or the one given, for the same origin after a restart), with any
// further serve options in args; stop() ends it and removes the database's folder.
export async function startServer({ app = appDir, port: wanted = 0, args = [] } = {}) {
  if (!serverBin) throw new Error('tovalo-server is not built (set TOVALO_SERVER_BIN)');
  if (!fs.existsSync(path.join(app, 'index.html'))) throw new Error(`no web app in ${app} (cmake --build --preset wasm)`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tovalo-e2e-'));
  const db = path.join(dir, 'tovalo.db');
  const port = wanted || (await freePort());
  const url = `http://127.0.0.1:${port}`;
  const child = spawn(serverBin, ['serve', '--listen', `127.0.0.1:${port}`, '--db', db, '--static', app, '--no-access-log', '--vote-rate', '0', ...args], {
    cwd: root,
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => {
    stderr += d;
  });
  try {
    await waitHealthy(url, child, 20000);
  } catch (e) {
    child.kill('SIGTERM');
    throw new Error(`${e.message}\n${stderr}`);
  }
  return {
    url,
    db,
    stop: async () => {
      if (child.exitCode === null) {
        const gone = new Promise((r) => child.once('exit', r));
        child.kill('SIGTERM');
        await Promise.race([gone, new Promise((r) => setTimeout(r, 5000))]);
        if (child.exitCode === null) child.kill('SIGKILL');
      }
      fs.rmSync(dir, { recursive: true, force: true });
    },
    sql(query) {
      return execFileSync('sqlite3', ['-readonly', db, query], { encoding: 'utf8' }).trim();
    },
  };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.TOVALO_CHROMIUM || '/usr/bin/chromium',
    args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// Records what must never happen on a page: content-policy violations, page
// errors, console errors, dialogs (an injected alert), and what the screen showed.
const WATCH = () => {
  window.__tv = { csp: [], shown: [] };
  document.addEventListener('securitypolicyviolation', (e) => {
    window.__tv.csp.push(`${e.violatedDirective} ${e.blockedURI}`);
  });
  new MutationObserver((records) => {
    for (const r of records) {
      const el = r.target;
      if (el.nodeType === 1 && el.dataset && el.dataset.name && !el.hidden) window.__tv.shown.push(el.dataset.name);
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['hidden'] });
};

// contextOptions override the phone's (a smaller viewport, reduced motion, ...).
export async function newPhonePage(browser, { initScripts = [], allowNetworkErrors = false, locale = 'en-US', contextOptions = {} } = {}) {
  const context = await browser.newContext({ ...PHONE, locale, ...contextOptions });
  await context.addInitScript(WATCH);
  for (const s of initScripts) await context.addInitScript(s);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: CPU_SLOWDOWN });
  const problems = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('dialog', (d) => {
    problems.push(`dialog: ${d.message()}`);
    d.dismiss().catch(() => {});
  });
  page.on('console', (m) => {
    if (m.type() !== 'error') return;
    const where = m.location().url || '';
    if (!assetsBuilt && /\/assets\//.test(where)) return;
    if (allowNetworkErrors && /Failed to load resource|ERR_CONNECTION_REFUSED/.test(m.text())) return;
    problems.push(`console error: ${m.text()} (${where})`);
  });
  page.setDefaultTimeout(20000);
  return {
    page,
    context,
    problems,
    // Everything that went wrong on the page so far, CSP violations included.
    async faults() {
      const csp = await page.evaluate(() => (window.__tv ? window.__tv.csp : [])).catch(() => []);
      return [...problems, ...csp.map((c) => `content policy: ${c}`)];
    },
    close: () => context.close(),
  };
}

// One server and one browser for all the flows of a test file.
export async function startServerAndBrowser() {
  return { server: await startServer(), browser: await launchBrowser() };
}

export async function stopServerAndBrowser({ server, browser }) {
  if (browser) await browser.close();
  if (server) await server.stop();
}

// Runs a flow on a fresh phone page and fails it on any fault the page showed.
export async function runFlow(browser, options, body) {
  const phone = await newPhonePage(browser, options);
  try {
    await body(phone.page, phone);
    assert.deepEqual(await phone.faults(), [], 'the page showed faults');
  } finally {
    await phone.close();
  }
}

export const byName = (page, name) => page.locator(`[data-name="${name}"]`);

export async function openApp(page, url, { confirmWarning = true } = {}) {
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]');
  if (confirmWarning) await confirmWarningPanel(page);
}

// The "drink responsibly" panel covers the roster screen until it is confirmed for the day.
export async function confirmWarningPanel(page) {
  const ok = byName(page, 'btnwarningok');
  if ((await ok.count()) && (await ok.isVisible())) {
    await ok.tap();
    await page.waitForFunction(() => {
      const panel = document.querySelector('[data-name="objwarning"]');
      return !panel || panel.hidden || !panel.isConnected;
    });
  }
}

// Adds players on the roster screen the way a person does: type, Enter.
export async function addPlayers(page, names) {
  const field = byName(page, 'fieldname');
  for (const [i, n] of names.entries()) {
    await field.fill(n);
    await field.press('Enter');
    await page.waitForFunction(
      (count) => document.querySelectorAll('[data-name="objparent"] [data-name="txtname"]').length >= count,
      i + 1,
    );
  }
}

export async function setSips(page, min, max) {
  for (const [name, value] of [['inputmin', min], ['inputmax', max]]) {
    const f = byName(page, name);
    await f.fill(String(value));
    await f.blur();
  }
}

export async function rosterNames(page) {
  return byName(page, 'objparent').locator('[data-name="txtname"]').allTextContents();
}

export async function cardText(page) {
  return (await byName(page, 'tmpdare').textContent()).trim();
}

// Taps next and waits for a different card text (the card hides for half a second first).
export async function nextCard(page) {
  // A duel card's intro panel holds the next button until it is closed.
  if (await byName(page, 'duelCanvas').isVisible()) {
    await byName(page, 'btncloseduel').tap();
    await page.waitForFunction(() => document.querySelector('[data-name="duelCanvas"]').hidden);
  }
  const before = await cardText(page);
  await byName(page, 'clicknextButton').tap();
  await page.waitForFunction(
    (old) => {
      const t = document.querySelector('[data-name="tmpdare"]');
      return t && t.textContent.trim() !== '' && t.textContent.trim() !== old;
    },
    before,
  );
  return cardText(page);
}

// The gameplay screen's bottom bar shows its buttons once its "more" button opened it.
export async function bottomBarButton(page, name) {
  const button = byName(page, name);
  if (!(await button.isVisible())) await byName(page, 'btnbot').tap();
  await button.waitFor({ state: 'visible' });
  return button;
}

export async function waitForCard(page) {
  await page.waitForSelector('body[data-screen="Gameplay"]');
  await page.waitForFunction(() => {
    const t = document.querySelector('[data-name="tmpdare"]');
    return t && t.textContent.trim() !== '';
  });
  return cardText(page);
}

// Leaves the cards through the bottom bar ("btnback" or "btnendgame"), answering
// the question that asks once before the game is left.
export async function leaveCards(page, name) {
  await (await bottomBarButton(page, name)).tap();
  const yes = byName(page, 'btnconfirmyes');
  await yes.waitFor({ state: 'visible' });
  await yes.tap();
}
