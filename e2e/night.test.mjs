// A night in a phone's browser: a card skipped, players without alcohol or with
// a limit on the roster and what their cards then ask, and the night's recap as
// a picture, shared where the browser shares files and downloaded elsewhere.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import {
  addPlayers, byName, cardText, leaveCards, nextCard, openApp, runFlow, setSips, startServerAndBrowser,
  stopServerAndBrowser, waitForCard,
} from './support.mjs';

let server;
let browser;
before(async () => ({ server, browser } = await startServerAndBrowser()));
after(() => stopServerAndBrowser({ server, browser }));

const flow = (options, body) => runFlow(browser, options, body);

const PNG_SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];
// A sip amount not followed by the soft-drink wording.
const PLAIN_SIPS = /\b\d sips?\b(?! of a soft drink)/;
const SOFT_SIPS = /\b\d sips? of a soft drink/;

// The roster row of name: its "no alcohol" toggle and its limit field.
const rowOf = (page, name) => byName(page, 'objparent').locator('li').filter({ hasText: name });

async function toCards(page, names, { sips = [2, 2], setup = async () => {} } = {}) {
  await openApp(page, server.url);
  await addPlayers(page, names);
  await setSips(page, ...sips);
  await setup();
  await byName(page, 'btnplay').tap();
  await page.waitForSelector('body[data-screen="Level"]');
  await byName(page, 'btnlevel0').tap();
  return waitForCard(page);
}

const isDuel = (page) => page.evaluate(() => !document.querySelector('[data-name="_blackLineTop"]').hidden);

async function toRecap(page) {
  if (await byName(page, 'duelCanvas').isVisible()) {
    await byName(page, 'btncloseduel').tap();
    await page.waitForFunction(() => document.querySelector('[data-name="duelCanvas"]').hidden);
  }
  await leaveCards(page, 'btnendgame');
  await page.waitForSelector('body[data-screen="Gameover"]');
  await byName(page, 'btnrecap').tap();
  await byName(page, 'objrecap').waitFor({ state: 'visible' });
}

// The recap's table: name -> [sips, soft drinks].
async function recapRows(page) {
  const rows = await byName(page, 'objrecaprows').locator('tr').evaluateAll((trs) =>
    trs.map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent.trim())));
  return Object.fromEntries(rows.map(([name, sips, soft]) => [name, [Number(sips), Number(soft)]]));
}

// Share until the picture is ready (it is drawn when the recap opens).
async function tapShareUntil(page, done) {
  for (let i = 0; i < 40; ++i) {
    await byName(page, 'btnrecapshare').tap();
    if (await done()) return true;
    await page.waitForTimeout(500);
  }
  return false;
}

describe('Skip and who plays', () => {
  test('skip: by keyboard, the card is gone, the next player follows and the card is not counted', async () => {
    await flow({}, async (page) => {
      const first = await toCards(page, ['Ann', 'Bob', 'Cem']);
      await page.waitForTimeout(600);
      await byName(page, 'btnskip').focus();
      await page.keyboard.press('Enter');
      await page.waitForFunction((old) => document.querySelector('[data-name="tmpdare"]').textContent.trim() !== old, first);
      const seen = [];
      for (let i = 0; i < 4; ++i) seen.push(await nextCard(page));
      assert.ok(!seen.includes(first), 'the skipped card does not come back among the next ones');
      await toRecap(page);
      assert.equal((await byName(page, 'txtrecapcards').textContent()).trim(), 'Cards played: 5');
    });
  });

  test('no alcohol: toggled from the keyboard on the roster, every card that asks that player sips offers a soft drink', async () => {
    await flow({}, async (page) => {
      await toCards(page, ['Ann', 'Bob'], {
        setup: async () => {
          // From a field to the toggle before the game's next frame, as a quick
          // thumb does: the focus stays on the toggle.
          const focused = await page.evaluate(async () => {
            const max = document.querySelector('[data-name="inputmax"]');
            max.focus();
            max.value = '2';
            max.dispatchEvent(new Event('input', { bubbles: true }));
            document.querySelector('[data-name="objparent"] li [data-name="btnsober"]').focus();
            await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 100))));
            return document.activeElement && document.activeElement.getAttribute('data-name');
          });
          assert.equal(focused, 'btnsober', 'the focus stays where it went');
          for (const name of ['Ann', 'Bob']) {
            const toggle = rowOf(page, name).locator('[data-name="btnsober"]');
            await toggle.focus();
            // Space goes where the focus is: the toggle, not a row built again meanwhile.
            await page.waitForFunction((n) => {
              const el = document.activeElement;
              return !!el && el.getAttribute('data-name') === 'btnsober' && el.closest('li').textContent.includes(n);
            }, name);
            await page.keyboard.press('Space');
            await rowOf(page, name).locator('[data-name="btnsober"][aria-pressed="true"]').waitFor();
          }
        },
      });
      let soft = 0;
      for (let i = 0; i < 30; ++i) {
        const text = await cardText(page);
        if (/Ann|Bob/.test(text)) {
          assert.doesNotMatch(text, PLAIN_SIPS, `a card asked of a player without alcohol: ${text}`);
          if (SOFT_SIPS.test(text)) soft += 1;
        }
        await nextCard(page);
      }
      assert.ok(soft >= 3, `cards offered the soft drink (${soft})`);
      // A reload keeps both: the roster shows the toggles as they were.
      await page.reload();
      await page.waitForSelector('body[data-ready="true"]');
      if ((await page.evaluate(() => document.body.dataset.screen)) === 'Gameplay') await leaveCards(page, 'btnback');
      await page.waitForSelector('body[data-screen="Player"]');
      assert.equal(await rowOf(page, 'Ann').locator('[data-name="btnsober"]').getAttribute('aria-pressed'), 'true');
    });
  });

  test('a limit: the first sips count, then that player\'s cards offer a soft drink; the recap shows the tally', async () => {
    await flow({}, async (page) => {
      await toCards(page, ['Ann', 'Bob'], {
        setup: async () => {
          const limit = rowOf(page, 'Ann').locator('[data-name="inputlimit"]');
          await limit.fill('1');
          await limit.press('Enter');
        },
      });
      // Bob has the first card, then the turns alternate.
      let annSoft = 0;
      for (let card = 0; card < 30; ++card) {
        const text = await cardText(page);
        const bobs = card % 2 === 0;
        if (bobs && !(await isDuel(page))) assert.doesNotMatch(text, SOFT_SIPS, `Bob has no limit: ${text}`);
        if (!bobs && SOFT_SIPS.test(text)) annSoft += 1;
        await nextCard(page);
      }
      assert.ok(annSoft >= 2, `Ann's cards offered the soft drink once her limit was reached (${annSoft})`);
      await toRecap(page);
      const rows = await recapRows(page);
      assert.deepEqual(rows.Ann[0], 2, 'Ann drank the one card that reached her limit, at 2 sips');
      assert.ok(rows.Ann[1] >= 4, 'and soft drinks after it');
      assert.ok(rows.Bob[0] > 0, 'Bob drinks his');
      assert.match((await byName(page, 'txtrecapcards').textContent()).trim(), /^Cards played: 3\d$/);
      assert.match((await byName(page, 'txtrecaptime').textContent()).trim(), /^Time played: \d+ min$/);
    });
  });
});

describe('The night\'s recap as a picture', () => {
  const shareStub = () => {
    window.__shared = null;
    Object.defineProperty(Navigator.prototype, 'canShare', {
      configurable: true,
      value: (data) => !!(data && data.files && data.files.every((f) => f.type === 'image/png')),
    });
    Object.defineProperty(Navigator.prototype, 'share', {
      configurable: true,
      value: async (data) => {
        const f = data.files[0];
        window.__shared = { name: f.name, type: f.type, title: data.title, head: [...new Uint8Array(await f.arrayBuffer()).slice(0, 8)] };
      },
    });
  };
  const noShare = () => {
    delete Navigator.prototype.share;
    delete Navigator.prototype.canShare;
  };

  test('shared through the Web Share API with the PNG file where the browser has it', async () => {
    await flow({ initScripts: [shareStub] }, async (page) => {
      await toCards(page, ['Ann', 'Bob']);
      for (let i = 0; i < 3; ++i) await nextCard(page);
      await toRecap(page);
      assert.equal((await byName(page, 'txtrecapcards').textContent()).trim(), 'Cards played: 4');
      const ok = await tapShareUntil(page, () => page.evaluate(() => window.__shared !== null));
      assert.ok(ok, 'the share sheet was asked');
      const shared = await page.evaluate(() => window.__shared);
      assert.equal(shared.name, 'tovalo-night.png');
      assert.equal(shared.type, 'image/png');
      assert.equal(shared.title, "Tonight's recap");
      assert.deepEqual(shared.head, PNG_SIGNATURE);
      await byName(page, 'btnrecapclose').tap();
      await byName(page, 'objrecap').waitFor({ state: 'hidden' });
    });
  });

  test('downloaded where the browser cannot share files; a new night starts the tally again', async () => {
    await flow({ initScripts: [noShare] }, async (page) => {
      await toCards(page, ['Ann', 'Bob']);
      await nextCard(page);
      await toRecap(page);
      let d = null;
      for (let i = 0; i < 40 && !d; ++i) {
        const download = page.waitForEvent('download', { timeout: 1000 }).catch(() => null);
        await byName(page, 'btnrecapshare').tap();
        d = await download;
      }
      assert.ok(d, 'the picture was downloaded');
      assert.equal(d.suggestedFilename(), 'tovalo-night.png');
      const bytes = fs.readFileSync(await d.path());
      assert.deepEqual([...bytes.subarray(0, 8)], PNG_SIGNATURE);
      const size = { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
      const card = await byName(page, 'objrecapcard').boundingBox();
      assert.ok(Math.abs(size.width - card.width * 2) <= 2, `the picture is the recap card at twice its size (${size.width} for ${card.width})`);

      await byName(page, 'btnnewnight').tap();
      await page.waitForFunction(() => document.querySelector('[data-name="txtrecapcards"]').textContent.trim() === 'Cards played: 0');
      assert.equal(await byName(page, 'objrecaprows').locator('tr').count(), 0);
    });
  });
});
