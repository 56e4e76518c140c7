// The game under odd answers and odd data in a phone's browser: a feed that
// never comes or is far too large, a stored roster of thousands of names,
// names that look like markup, and the capture of the turned cards.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  addPlayers, appDir, byName, leaveCards, nextCard, openApp, rosterNames, runFlow, setSips, startServerAndBrowser,
  stopServerAndBrowser, waitForCard,
} from './support.mjs';

// The game's own limits (kWebTimeLimitSeconds, kWebAnswerLimitBytes in engine/Services.h).
const TIME_LIMIT_S = 5;
const ANSWER_LIMIT_BYTES = 4 << 20;
const FEED = '**/QARN/getcontentjson.php';
// The page is drawn into a canvas with its pictures: a build without them cannot be captured.
const assetsBuilt = fs.existsSync(path.join(appDir, 'assets'));

let server;
let browser;
// Answers the game's feed posts the way a broken service would: the page's
// request is sent on here (the page still sees its own address).
let odd;
before(async () => {
  ({ server, browser } = await startServerAndBrowser());
  odd = await startOddService();
});
after(async () => {
  await odd.stop();
  await stopServerAndBrowser({ server, browser });
});

// /drip: headers, then one byte a second; /huge: more than the limit in chunks,
// with no Content-Length.
function startOddService() {
  const timers = new Set();
  const srv = http.createServer((req, res) => {
    req.resume();
    res.writeHead(200, { 'Content-Type': 'application/json' });
    if (req.url === '/drip') {
      res.write('[');
      const t = setInterval(() => res.write(' '), 1000);
      timers.add(t);
      res.on('close', () => {
        clearInterval(t);
        timers.delete(t);
      });
      return;
    }
    const chunk = ' '.repeat(64 * 1024);
    let left = Math.ceil(ANSWER_LIMIT_BYTES / chunk.length) + 4;
    res.write('[');
    const more = () => {
      while (left > 0) {
        --left;
        if (!res.write(chunk)) return res.once('drain', more);
      }
      return res.end(']');
    };
    res.on('error', () => {});
    more();
  });
  return new Promise((resolve) => {
    srv.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${srv.address().port}`,
      stop: () => {
        for (const t of timers) clearInterval(t);
        srv.closeAllConnections();
        return new Promise((r) => srv.close(r));
      },
    }));
  });
}

const flow = (options, body) => runFlow(browser, options, body);

// The game's debug lines, as the page writes them to the console.
function gameLog(page) {
  const lines = [];
  page.on('console', (m) => {
    const t = m.text();
    if (t.startsWith('[tovalo] ')) lines.push(t.slice('[tovalo] '.length));
  });
  return lines;
}

async function toCards(page, names) {
  await openApp(page, server.url);
  await addPlayers(page, names);
  await setSips(page, 2, 4);
  await byName(page, 'btnplay').tap();
  await page.waitForSelector('body[data-screen="Level"]');
  await byName(page, 'btnlevel0').tap();
}

// An 8-bit RGB PNG (what the game writes) as width, height and rows of pixels.
function decodePng(bytes) {
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const width = bytes.readUInt32BE(16);
  const height = bytes.readUInt32BE(20);
  assert.equal(bytes[24], 8);
  assert.equal(bytes[25], 2, 'RGB, no alpha');
  const idat = [];
  for (let at = 8; at < bytes.length;) {
    const len = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    if (type === 'IDAT') idat.push(bytes.subarray(at + 8, at + 8 + len));
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * 3;
  const rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= 3 ? rgb[y * stride + x - 3] : 0;
      const b = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const c = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rgb[y * stride + x] = v & 255;
    }
  }
  return { width, height, rgb };
}

// The share of pure black pixels in the rectangle [x0, x1) x [y0, y1).
function blackShare({ width, rgb }, x0, y0, x1, y1) {
  let black = 0;
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const i = (y * width + x) * 3;
      if (rgb[i] === 0 && rgb[i + 1] === 0 && rgb[i + 2] === 0) ++black;
    }
  }
  return black / ((x1 - x0) * (y1 - y0));
}

describe('Odd answers and odd data in a phone browser', () => {
  for (const c of [
    { name: 'never answers', hold: () => {} }, // held: no answer, ever
    { name: 'drips a byte a second', hold: (route) => route.continue({ url: `${odd.url}/drip` }) },
  ]) {
    test(`a feed that ${c.name}: the offline set once the time limit is over`, async () => {
      await flow({}, async (page) => {
        const log = gameLog(page);
        await page.route(FEED, c.hold);
        await toCards(page, ['Ann', 'Bob', 'Cem']);
        await page.waitForSelector('body[data-screen="Gameplay"]');
        await page.waitForSelector('[data-name="objwaitcontent"]:not([hidden])');
        const text = await waitForCard(page);
        assert.ok(text.length > 0);
        assert.ok(log.includes(`no answer within ${TIME_LIMIT_S} s`), log.join('\n'));
        assert.ok(log.includes('bsuccess : False'));
        assert.ok(log.some((l) => l.startsWith('connect server not success')), 'the offline set plays');
        assert.equal(await byName(page, 'objwaitcontent').isHidden(), true, 'the waiting indicator is gone with the wait');
      });
    });
  }

  // One answer says its size up front, the other only shows it as it is read.
  for (const c of [
    {
      name: 'declared by its Content-Length',
      answer: (route) => route.fulfill({ status: 200, contentType: 'application/json', body: `[${' '.repeat(ANSWER_LIMIT_BYTES)}]` }),
    },
    { name: 'found while it is read', answer: (route) => route.continue({ url: `${odd.url}/huge` }) },
  ]) {
    test(`a feed over the size limit, ${c.name}, plays the offline set`, async () => {
      await flow({}, async (page) => {
        const log = gameLog(page);
        await page.route(FEED, c.answer);
        await toCards(page, ['Ann', 'Bob', 'Cem']);
        const text = await waitForCard(page);
        assert.ok(text.length > 0);
        assert.ok(log.includes(`the answer is larger than ${ANSWER_LIMIT_BYTES} bytes`), log.join('\n'));
        assert.ok(log.some((l) => l.startsWith('connect server not success')), 'the offline set plays');
      });
    });
  }

  test('a stored roster of 2,000 names starts and shows every row', async () => {
    const names = Array.from({ length: 2000 }, (_, i) => `Player ${i + 1}`);
    const stored = JSON.stringify(`s${names.join('=')}`);
    const store = `if (!localStorage.getItem('tovalo.pref.brevoxplayers')) localStorage.setItem('tovalo.pref.brevoxplayers', ${stored});`;
    await flow({ initScripts: [{ content: store }] }, async (page) => {
      await openApp(page, server.url);
      await page.waitForFunction(
        (n) => document.querySelectorAll('[data-name="objparent"] [data-name="txtname"]').length === n,
        names.length, { timeout: 120000 },
      );
      const shown = await rosterNames(page);
      assert.deepEqual(shown, names);
      // The stored rows are simply there; a name added now comes in.
      await byName(page, 'fieldname').fill('Zed');
      await byName(page, 'fieldname').press('Enter');
      await page.waitForFunction(
        (n) => document.querySelectorAll('[data-name="objparent"] [data-name="txtname"]').length === n,
        names.length + 1,
      );
      const rows = await page.evaluate(() => [...document.querySelectorAll('[data-name="objparent"] > *')].map((r) => ({
        settled: r.hasAttribute('data-look-settled'),
        name: r.querySelector('[data-name="txtname"]').textContent,
      })));
      assert.equal(rows.length, names.length + 1);
      assert.equal(rows.filter((r) => r.settled).length, names.length, 'the stored rows do not animate');
      assert.deepEqual(rows[rows.length - 1], { settled: false, name: 'Zed' });
    });
  });

  test('names that look like markup, placeholders or a turn of direction show as typed', async () => {
    await flow({}, async (page) => {
      const typed = ['<b>Ann</b>', '{Player2}', '%s\u202Ebob'];
      const shown = ['<b>Ann</b>', '{Player2}', '%sbob'];
      await toCards(page, typed);
      await waitForCard(page);
      let named = 0;
      for (let i = 0; i < 8; ++i) {
        if (i > 0) await nextCard(page);
        const card = await page.evaluate(() => {
          const el = document.querySelector('[data-name="tmpdare"]');
          return {
            text: el.textContent,
            runs: [...el.querySelectorAll('bdi')].map((b) => ({ text: b.textContent, elements: b.children.length })),
          };
        });
        named += card.runs.length;
        for (const r of card.runs) {
          assert.ok(shown.includes(r.text), `a name shows as typed: ${r.text}`);
          assert.equal(r.elements, 0, 'nothing inside a name is markup');
        }
        assert.ok(!card.text.includes('\u202E'), 'no direction control reaches the card');
      }
      assert.ok(named > 0, 'some card named a player');
      // The roster shows them as typed too (a duel's panel is closed first: it covers the bar).
      if (await byName(page, 'duelCanvas').isVisible()) {
        await byName(page, 'btncloseduel').tap();
        await page.waitForFunction(() => document.querySelector('[data-name="duelCanvas"]').hidden);
      }
      await leaveCards(page, 'btnback');
      await page.waitForSelector('body[data-screen="Player"]');
      assert.deepEqual(await rosterNames(page), shown);
      assert.equal(await byName(page, 'objparent').locator('[data-name="txtname"] b').count(), 0);
    });
  });

  test('"k" on the turned cards saves the screen as seen, with no black half', async (t) => {
    if (!assetsBuilt) {
      t.skip('the build has no pictures yet');
      return;
    }
    await flow({}, async (page) => {
      await toCards(page, ['Ann', 'Bob', 'Cem']);
      await waitForCard(page);
      assert.equal(await page.evaluate(() => document.body.dataset.turned), 'true', 'the upright phone shows the cards turned');
      await page.waitForTimeout(600); // the card's own entrance
      const download = page.waitForEvent('download', { timeout: 30000 });
      await page.keyboard.press('k');
      const png = decodePng(fs.readFileSync(await (await download).path()));
      const viewport = page.viewportSize();
      assert.deepEqual([png.width, png.height], [viewport.width, viewport.height], 'the screen\'s own size');
      const { width: w, height: h } = png;
      for (const [name, x0, y0, x1, y1] of [
        ['left', 0, 0, w >> 1, h], ['right', w >> 1, 0, w, h], ['top', 0, 0, w, h >> 1], ['bottom', 0, h >> 1, w, h],
      ]) {
        assert.ok(blackShare(png, x0, y0, x1, y1) < 0.5, `the ${name} half is drawn`);
      }
    });
  });
});
