// The app's look and its browser extras against a real tovalo-server: the offline worker
// and a new build's takeover, the screen wake lock, accessibility of every screen, card
// text that fits the smallest phone, less motion, and the README's screenshots.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import AxeBuilder from '@axe-core/playwright';
import {
  addPlayers, appDir, bottomBarButton, byName, confirmWarningPanel, newPhonePage, nextCard, openApp, root,
  runFlow, setSips, startServer, startServerAndBrowser, stopServerAndBrowser, waitForCard,
  leaveCards,
} from './support.mjs';

let server;
let browser;
before(async () => ({ server, browser } = await startServerAndBrowser()));
after(() => stopServerAndBrowser({ server, browser }));

const flow = (options, body) => runFlow(browser, options, body);

async function toCards(page, url, names = ['Ann', 'Bob', 'Cem']) {
  await openApp(page, url);
  await confirmWarningPanel(page);
  await addPlayers(page, names);
  await setSips(page, 2, 4);
  await byName(page, 'btnplay').tap();
  await page.waitForSelector('body[data-screen="Level"]');
  await byName(page, 'btnlevel0').tap();
  return waitForCard(page);
}

async function workerInControl(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

// Polls an asynchronous check (page.waitForFunction would take its promise for a truthy value).
async function until(check, what, ms = 20000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`timed out: ${what}`);
}

describe('offline worker', () => {
  test('installable; after one visit the app starts and plays with the network cut; posts are never cached', async () => {
    await flow({ allowNetworkErrors: true }, async (page, phone) => {
      await openApp(page, server.url);
      await workerInControl(page);
      // Installable: the manifest parses and nothing but the test's private window stands in the way.
      const cdp = await phone.context.newCDPSession(page);
      assert.deepEqual((await cdp.send('Page.getAppManifest')).errors, []);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors.map((e) => e.errorId).filter((id) => id !== 'in-incognito'), []);
      await phone.context.setOffline(true);
      await page.reload();
      await page.waitForSelector('body[data-ready="true"]');
      // The style sheet and the fonts came from the cache too.
      assert.notEqual(await page.evaluate(() => getComputedStyle(document.body).backgroundImage), 'none');
      await confirmWarningPanel(page);
      await addPlayers(page, ['Ann', 'Bob']);
      await byName(page, 'btnplay').tap();
      await page.waitForSelector('body[data-screen="Level"]');
      await byName(page, 'btnlevel0').tap();
      const first = await waitForCard(page); // the offline set: the content post failed
      assert.ok(first.length > 0);
      assert.ok(await page.evaluate(() => document.fonts.check('800 20px Rubik')), 'Rubik is loaded offline');
      const stored = await page.evaluate(async () => {
        const urls = [];
        for (const name of await caches.keys()) {
          for (const r of await (await caches.open(name)).keys()) urls.push(`${r.method} ${r.url}`);
        }
        return urls;
      });
      assert.ok(stored.length > 10, `the app shell is cached: ${stored.length} entries`);
      assert.deepEqual(stored.filter((u) => !u.startsWith('GET ') || u.includes('.php')), [], 'no post is kept');
    });
  });

  test('a new build installs in the background and takes over at the next launch, never mid-game', async () => {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'tovalo-app-'));
    fs.cpSync(appDir, copy, { recursive: true });
    let own = await startServer({ app: copy });
    const phone = await newPhonePage(browser);
    try {
      const { page, context } = phone;
      await toCards(page, own.url);
      await workerInControl(page);
      const [first] = await cacheNames(page);
      const css = await page.evaluate(() => new URL(document.querySelector('link[rel="stylesheet"]').href).pathname);
      const isNew = (p) => p.evaluate(async (href) => (await (await fetch(href)).text()).includes('--build: "two"'), css);

      // The second build: a changed style sheet, finished like every build, and the
      // server restarted on the same address to serve it.
      fs.appendFileSync(path.join(copy, css), '\n:root { --build: "two"; }\n');
      execFileSync(process.execPath, [path.join(root, 'web/tools/finish-app.mjs'), copy], { cwd: root, stdio: 'ignore' });
      const { port } = new URL(own.url);
      await own.stop();
      own = await startServer({ app: copy, port: Number(port) });

      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
      const states = () => page.evaluate(async () => {
        const r = await navigator.serviceWorker.getRegistration();
        return { waiting: Boolean(r && r.waiting), caches: await caches.keys() };
      });
      await until(async () => (await states()).waiting, 'the new build waits');
      // Mid-game: the old build still answers and the cards go on.
      assert.equal(await isNew(page), false, 'the running game keeps its build');
      assert.ok((await nextCard(page)).length > 0);
      assert.equal((await states()).caches.length, 2, 'both builds are cached while the new one waits');

      // Next launch: every window of the old build is gone, a new one opens.
      await page.close();
      const next = await context.newPage();
      await openApp(next, own.url);
      await until(() => isNew(next), 'the new build answers at the next launch');
      const names = await cacheNames(next);
      assert.equal(names.length, 1);
      assert.notEqual(names[0], first, 'the old build\'s cache is gone');
      assert.deepEqual(phone.problems, []);
    } finally {
      await phone.close();
      await own.stop();
      fs.rmSync(copy, { recursive: true, force: true });
    }
  });
});

// A wake lock the test can watch: requests and releases are logged, and hiding the page
// lets go of held locks the way browsers do.
function wakeLockStub() {
  const log = [];
  const held = new Set();
  let hidden = false;
  window.__wake = {
    log,
    setHidden(h) {
      hidden = h;
      if (h) for (const s of [...held]) s.release();
      document.dispatchEvent(new Event('visibilitychange'));
    },
  };
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
  Object.defineProperty(navigator, 'wakeLock', {
    configurable: true,
    value: {
      async request(type) {
        log.push(`request ${type}`);
        const s = new EventTarget();
        s.type = type;
        s.released = false;
        s.release = async () => {
          if (s.released) return;
          s.released = true;
          held.delete(s);
          log.push('release');
          s.dispatchEvent(new Event('release'));
        };
        held.add(s);
        return s;
      },
    },
  });
}

function noWakeLock() {
  delete Navigator.prototype.wakeLock;
}

describe('screen wake lock', () => {
  test('held on the cards, taken again when the page shows again, released on leaving them', async () => {
    await flow({ initScripts: [wakeLockStub] }, async (page) => {
      const log = () => page.evaluate(() => window.__wake.log.slice());
      await openApp(page, server.url);
      assert.deepEqual(await log(), [], 'no lock on the roster screen');
      await toCards(page, server.url);
      await page.waitForFunction(() => window.__wake.log.length === 1);
      assert.deepEqual(await log(), ['request screen']);

      await page.evaluate(() => window.__wake.setHidden(true));
      await page.evaluate(() => window.__wake.setHidden(false));
      await page.waitForFunction(() => window.__wake.log.length === 3);
      assert.deepEqual(await log(), ['request screen', 'release', 'request screen']);

      await leaveCards(page, 'btnback');
      await page.waitForSelector('body[data-screen="Player"]');
      await page.waitForFunction(() => window.__wake.log.length === 4);
      assert.deepEqual((await log()).slice(3), ['release']);
    });
  });

  test('without the API the cards play on with no error', async () => {
    await flow({ initScripts: [noWakeLock] }, async (page) => {
      await toCards(page, server.url);
      assert.equal(await page.evaluate(() => 'wakeLock' in navigator), false);
      await nextCard(page);
      await leaveCards(page, 'btnback');
      await page.waitForSelector('body[data-screen="Player"]');
    });
  });
});

async function seriousViolations(page, where) {
  const result = await new AxeBuilder({ page }).analyze();
  return result.violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${where}: ${v.impact} ${v.id} at ${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')}`);
}

// Shown controls smaller than a fingertip (44 px either way), by name.
async function smallTargets(page, where) {
  const small = await page.evaluate(() => [...document.querySelectorAll('button, input')]
    .filter((el) => el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true }))
    .map((el) => [el.dataset.name || el.outerHTML.slice(0, 60), el.getBoundingClientRect()])
    .filter(([, r]) => r.width < 44 || r.height < 44)
    .map(([name, r]) => `${name} ${Math.round(r.width)}x${Math.round(r.height)}`));
  return small.map((s) => `${where}: small target ${s}`);
}

// Waits for the motion of a change to settle before a look at the screen.
const settle = (page) => page.waitForTimeout(700);

for (const [phone, contextOptions] of [['390×844', {}], ['320×568', { viewport: { width: 320, height: 568 } }]]) {
  test(`accessibility on a ${phone} phone: no serious or critical axe violation and no control under 44 px on any screen`, async () => {
    await flow({ contextOptions }, async (page) => {
      const found = [];
      await openApp(page, server.url, { confirmWarning: false });
      await settle(page);
      found.push(...(await seriousViolations(page, 'Player')), ...(await smallTargets(page, 'Player')));
      await confirmWarningPanel(page);
      await addPlayers(page, ['Ann', 'Bob', 'Cem']);
      if (await byName(page, 'btnlanguage').count()) {
        await byName(page, 'btnlanguage').tap();
        await settle(page);
        found.push(...(await seriousViolations(page, 'Player, languages')), ...(await smallTargets(page, 'Player, languages')));
        await byName(page, 'btnlanguage').tap();
      }
      found.push(...(await seriousViolations(page, 'Player, roster')), ...(await smallTargets(page, 'Player, roster')));
      await byName(page, 'btnplay').tap();
      await page.waitForSelector('body[data-screen="Level"]');
      await settle(page);
      found.push(...(await seriousViolations(page, 'Level')), ...(await smallTargets(page, 'Level')));
      await byName(page, 'btnlevel0').tap();
      await waitForCard(page);
      await settle(page);
      found.push(...(await seriousViolations(page, 'Gameplay')), ...(await smallTargets(page, 'Gameplay')));
      for (let i = 0; i < 6 && !(await byName(page, 'duelCanvas').isVisible()); ++i) await nextCard(page);
      assert.ok(await byName(page, 'duelCanvas').isVisible(), 'a duel came within seven cards');
      await page.waitForTimeout(1500);
      found.push(...(await seriousViolations(page, 'Gameplay, duel')), ...(await smallTargets(page, 'Gameplay, duel')));
      await byName(page, 'btncloseduel').tap();
      await page.waitForFunction(() => document.querySelector('[data-name="duelCanvas"]').hidden);
      await bottomBarButton(page, 'btnmoremode');
      await settle(page);
      found.push(...(await seriousViolations(page, 'Gameplay, bottom bar')), ...(await smallTargets(page, 'Gameplay, bottom bar')));
      await byName(page, 'btnmoremode').tap();
      await page.waitForSelector('[data-name="moremodeScreen"]:not([hidden])');
      await settle(page);
      found.push(...(await seriousViolations(page, 'Gameplay, more modes')), ...(await smallTargets(page, 'Gameplay, more modes')));
      const end = byName(page, 'btnendgame');
      if (await end.count()) {
        await byName(page, 'btnmoreback').tap();
        await page.waitForSelector('[data-name="moremodeScreen"][hidden]', { state: 'attached' });
        await leaveCards(page, 'btnendgame');
        await page.waitForSelector('body[data-screen="Gameover"]');
        await settle(page);
        found.push(...(await seriousViolations(page, 'Gameover')), ...(await smallTargets(page, 'Gameover')));
        await byName(page, 'btnrecap').tap();
        await byName(page, 'objrecap').waitFor({ state: 'visible' });
        await settle(page);
        found.push(...(await seriousViolations(page, 'Gameover, recap')), ...(await smallTargets(page, 'Gameover, recap')));
      }
      assert.deepEqual(found, []);
    });
  });
}

test('every sound lasts what its layout says (data-length), to an mp3 frame (26 ms)', async () => {
  const sounds = [];
  for (const f of fs.readdirSync(path.join(root, 'layout')).filter((n) => n.endsWith('.html'))) {
    const html = fs.readFileSync(path.join(root, 'layout', f), 'utf8');
    for (const m of html.matchAll(/<audio\b[^>]*>/g)) {
      const src = /\bsrc="([^"]+)"/.exec(m[0]);
      const length = /\bdata-length="([^"]+)"/.exec(m[0]);
      if (src && length) sounds.push({ where: f, src: src[1], length: Number(length[1]) });
    }
  }
  assert.ok(sounds.length >= 5, 'the layouts carry sounds');
  await flow({}, async (page) => {
    await openApp(page, server.url);
    const wrong = [];
    for (const s of sounds) {
      const seconds = await page.evaluate(async (src) => {
        const bytes = await (await fetch(src)).arrayBuffer();
        return (await new OfflineAudioContext(1, 1, 44100).decodeAudioData(bytes)).duration;
      }, s.src);
      if (Math.abs(seconds - s.length) > 0.027) wrong.push(`${s.where} ${s.src}: ${seconds.toFixed(3)} s, data-length ${s.length}`);
    }
    assert.deepEqual(wrong, []);
  });
});

// The longest challenge of every language, with long names filled in.
function longestChallenges() {
  const out = [];
  for (const lang of fs.readdirSync(path.join(root, 'content'))) {
    const dir = path.join(root, 'content', lang);
    if (!fs.statSync(dir).isDirectory()) continue;
    let longest = '';
    for (const f of fs.readdirSync(dir).filter((n) => /^category-\d+\.json$/.test(n))) {
      for (const c of JSON.parse(fs.readFileSync(path.join(dir, f), 'utf8'))) {
        if (c.question.length > longest.length) longest = c.question;
      }
    }
    if (longest) {
      out.push([lang, longest.replaceAll('{Player1}', 'Alexandrina Maximova').replaceAll('{Player2}', 'Bartholomew Okonkwo')
        .replaceAll('{sips}', '9').replaceAll('(s)', 's').replaceAll('{AtoZ}', 'W')]);
    }
  }
  return out;
}

test('the longest challenge of each language fits its card on a 320×568 phone', async () => {
  const cases = longestChallenges();
  assert.ok(cases.length > 0, 'content/ has challenges');
  await flow({ contextOptions: { viewport: { width: 320, height: 568 } } }, async (page) => {
    await toCards(page, server.url);
    const misfits = [];
    for (const [lang, text] of cases) {
      // Put the text in the way the view does: text nodes and <b> for the markup.
      const fit = await page.evaluate(async (t) => {
        const el = document.querySelector('[data-name="tmpdare"]');
        el.replaceChildren();
        for (const part of t.split(/(<b>.*?<\/b>)/)) {
          if (part.startsWith('<b>')) {
            const b = document.createElement('b');
            b.textContent = part.slice(3, -4);
            el.append(b);
          } else if (part) {
            el.append(part);
          }
        }
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        const box = el.getBoundingClientRect();
        const card = el.closest('.card').getBoundingClientRect();
        return {
          size: parseFloat(getComputedStyle(el).fontSize),
          whole: el.scrollHeight <= el.clientHeight + 1 && el.scrollWidth <= el.clientWidth + 1,
          inCard: box.top >= card.top - 1 && box.bottom <= card.bottom + 1 && box.left >= card.left - 1 && box.right <= card.right + 1,
          inView: box.top >= -1 && box.left >= -1 && box.bottom <= innerHeight + 1 && box.right <= innerWidth + 1,
        };
      }, text);
      if (!fit.whole || !fit.inCard || !fit.inView || fit.size < 14) misfits.push(`${lang} ${JSON.stringify(fit)}: ${text}`);
    }
    assert.deepEqual(misfits, []);
  });
});

test('less motion: plain fades with the game\'s timing', async () => {
  await flow({ contextOptions: { reducedMotion: 'reduce' } }, async (page) => {
    await toCards(page, server.url);
    await nextCard(page);
    // The text changes while the card is away; it comes back half a second later.
    await page.waitForSelector('[data-name="animcontent"].anim-isShow');
    const card = await page.evaluate(() => {
      const s = getComputedStyle(document.querySelector('[data-name="animcontent"]'));
      return { name: s.animationName, transform: s.transform };
    });
    assert.deepEqual(card, { name: 'plain-in', transform: 'none' });

    // The trigger still ends (its class goes) and opens the bar.
    await byName(page, 'btnbot').tap();
    await page.waitForFunction(() => {
      const bar = document.querySelector('[data-name="animbot"]');
      return !bar.classList.contains('trigger-switch') && bar.classList.contains('state-open');
    });
    const expanded = () => page.evaluate(() => document.querySelector('[data-name="btnbot"]').getAttribute('aria-expanded'));
    assert.equal(await expanded(), 'true', 'the toggle says the bar is open');
    await byName(page, 'btnmoremode').tap();
    await page.waitForSelector('[data-name="fadeObj"].state-FadeIn');
    const fade = await page.evaluate(() => {
      const s = getComputedStyle(document.querySelector('[data-name="fadeObj"]'));
      return { name: s.animationName, duration: s.animationDuration };
    });
    assert.deepEqual(fade, { name: 'fade-in', duration: '0.5s' });
    await page.waitForSelector('[data-name="moremodeScreen"]:not([hidden])');
    // The panel took over: the game closed the bar.
    await page.waitForSelector('[data-name="animbot"].state-closed', { state: 'attached' });
    assert.equal(await expanded(), 'false');
    await byName(page, 'btnmoreback').tap();
    await page.waitForSelector('[data-name="moremodeScreen"][hidden]', { state: 'attached' });
    assert.ok((await nextCard(page)).length > 0);
  });
});

// Pictures for the README, made by this run.
test('screenshots of every screen', async () => {
  const out = path.join(root, 'docs/screenshots');
  fs.mkdirSync(out, { recursive: true });
  const upright = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 1 };
  const onItsSide = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 1 };
  await flow({ contextOptions: upright }, async (page) => {
    await openApp(page, server.url);
    await confirmWarningPanel(page);
    await addPlayers(page, ['Ann', 'Bob', 'Cem', 'Dana']);
    await settle(page);
    await page.screenshot({ path: path.join(out, 'player.png') });
    await byName(page, 'btnplay').tap();
    await page.waitForSelector('body[data-screen="Level"]');
    await settle(page);
    await page.screenshot({ path: path.join(out, 'level.png') });
  });
  await flow({ contextOptions: onItsSide }, async (page) => {
    await toCards(page, server.url, ['Ann', 'Bob', 'Cem', 'Dana']);
    await settle(page);
    await page.screenshot({ path: path.join(out, 'cards.png') });
    for (let i = 0; i < 6 && !(await byName(page, 'duelCanvas').isVisible()); ++i) await nextCard(page);
    await page.waitForTimeout(1500);
    await page.screenshot({ path: path.join(out, 'duel.png') });
  });
  await flow({ contextOptions: upright }, async (page) => {
    await toCards(page, server.url);
    await (await bottomBarButton(page, 'btnmoremode')).tap();
    await page.waitForSelector('[data-name="moremodeScreen"]:not([hidden])');
    await settle(page);
    await page.screenshot({ path: path.join(out, 'more-modes.png') });
    const end = byName(page, 'btnendgame');
    if (await end.count()) {
      await byName(page, 'btnmoreback').tap();
      await page.waitForSelector('[data-name="moremodeScreen"][hidden]', { state: 'attached' });
      await leaveCards(page, 'btnendgame');
      await page.waitForSelector('body[data-screen="Gameover"]');
      await settle(page);
      await page.screenshot({ path: path.join(out, 'gameover.png') });
      await byName(page, 'btnrecap').tap();
      await byName(page, 'objrecap').waitFor({ state: 'visible' });
      await settle(page);
      await page.screenshot({ path: path.join(out, 'recap.png') });
    }
  });
  for (const f of ['player.png', 'level.png', 'cards.png', 'duel.png', 'more-modes.png', 'gameover.png', 'recap.png']) {
    assert.ok(fs.statSync(path.join(out, f)).size > 5000, `${f} was written`);
  }
});
