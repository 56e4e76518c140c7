// The app in a phone's browser against a real tovalo-server on SQLite: one
// flow per behaviour, all on one server, every page on a 4x slower CPU.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  addPlayers, bottomBarButton, byName, cardText, newPhonePage, nextCard, openApp, root, rosterNames, runFlow,
  setSips, startServer, startServerAndBrowser, stopServerAndBrowser, waitForCard,
} from './support.mjs';

let server;
let browser;
before(async () => ({ server, browser } = await startServerAndBrowser()));
after(() => stopServerAndBrowser({ server, browser }));

const flow = (options, body) => runFlow(browser, options, body);

async function toCategories(page, names, min = 2, max = 4) {
  await openApp(page, server.url);
  assert.equal(await page.evaluate(() => document.body.dataset.screen), 'Player');
  await addPlayers(page, names);
  await setSips(page, min, max);
  await byName(page, 'btnplay').tap();
  await page.waitForSelector('body[data-screen="Level"]');
}

const UNRESOLVED = /\{[A-Za-z0-9]+\}|%s|%a|%mode%/;

function sipsOf(text) {
  return [...text.matchAll(/(\d+)\s+sips?\b/g)].map((m) => Number(m[1]));
}

describe('Tovalo in a phone browser', () => {
  test('a whole game: roster, sip range, a category, the wait, then the cards in turn with a duel', async () => {
    await flow({}, async (page) => {
      const players = ['Ann', 'Bob', 'Cem'];
      await toCategories(page, players);
      assert.deepEqual(await rosterNames(page).catch(() => []), [], 'the roster screen is gone');
      await byName(page, 'btnlevel0').tap();
      const first = await waitForCard(page);
      const shown = await page.evaluate(() => window.__tv.shown);
      assert.ok(shown.includes('objwaitloading'), 'the waiting indicator showed while the cards were fetched');
      assert.equal(await page.evaluate(() => document.body.dataset.orientation), 'landscape-left');

      // The first card names the second player; each tap passes the phone on.
      const cards = [first];
      let duelAt = -1;
      for (let i = 1; i < 12; ++i) {
        if (await byName(page, 'duelCanvas').isVisible()) {
          await byName(page, 'btncloseduel').tap();
          await page.waitForFunction(() => document.querySelector('[data-name="duelCanvas"]').hidden);
        }
        cards.push(await nextCard(page));
        if (duelAt < 0 && (await byName(page, 'duelCanvas').isVisible())) duelAt = i;
      }
      for (const [i, text] of cards.entries()) {
        assert.doesNotMatch(text, UNRESOLVED, `card ${i + 1} has an unresolved placeholder: ${text}`);
        for (const s of sipsOf(text)) assert.ok(s >= 2 && s <= 4, `card ${i + 1} asks ${s} sips: ${text}`);
        const named = players.filter((p) => text.includes(p));
        const turn = players[(i + 1) % players.length];
        if (named.length && i !== duelAt) assert.ok(named.includes(turn), `card ${i + 1} is ${turn}'s turn: ${text}`);
      }
      assert.ok(cards.some((t) => sipsOf(t).length > 0), 'some card asks for sips');
      // The duel comes after 3 to 5 normal cards, with its intro panel.
      assert.ok(duelAt >= 3 && duelAt <= 5, `the duel was card ${duelAt + 1}`);
      assert.match(cards[duelAt], / vs /);
    });
  });

  test('a like raises that challenge\'s counter in the database', async () => {
    await flow({}, async (page) => {
      await toCategories(page, ['Ann', 'Bob']);
      await byName(page, 'btnlevel0').tap();
      await waitForCard(page);
      const vote = page.waitForRequest((r) => r.url().endsWith('/QV/postupdate.php'));
      await byName(page, 'btnlike').tap();
      const body = decodeURIComponent((await vote).postData().replace(/\+/g, ' '));
      const id = Number((body.match(/id\s*=\s*(\d+)/) || [])[1]);
      assert.ok(id > 0, `the vote names a challenge: ${body}`);
      const likesBefore = Number(server.sql(`SELECT good FROM Corvane WHERE id = ${id}`));
      await (await vote).response();
      let likes = likesBefore;
      for (let i = 0; i < 50 && likes === likesBefore; ++i) {
        await page.waitForTimeout(100);
        likes = Number(server.sql(`SELECT good FROM Corvane WHERE id = ${id}`));
      }
      assert.ok(likes >= 1, `challenge ${id} has ${likes} likes`);
    });
  });

  test('a team game from the category screen', async () => {
    await flow({}, async (page) => {
      await toCategories(page, ['Ann', 'Bob']);
      await byName(page, 'inputteam1').fill('Reds');
      await byName(page, 'inputteam2').fill('Blues');
      await byName(page, 'btnlevel2').tap();
      const cards = [await waitForCard(page)];
      for (let i = 0; i < 4; ++i) cards.push(await nextCard(page));
      assert.ok(cards.some((t) => t.includes('Reds') || t.includes('Blues')), cards.join('\n'));
      assert.ok(!cards.some((t) => t.includes('Ann') || t.includes('Bob')), 'the teams play, not the players');
    });
  });

  test('a team game from the more-modes panel', async () => {
    await flow({}, async (page) => {
      await toCategories(page, ['Ann', 'Bob']);
      await byName(page, 'btnlevel0').tap();
      await waitForCard(page);
      await (await bottomBarButton(page, 'btnmoremode')).tap();
      await page.waitForSelector('[data-name="moremodeScreen"]:not([hidden])');
      assert.equal(await page.evaluate(() => document.body.dataset.orientation), 'portrait');
      await byName(page, 'btnmode2').tap();
      await page.waitForSelector('[data-name="teamnameobj"]:not([hidden])');
      const panel = byName(page, 'teamnameobj');
      await panel.locator('[data-name="inputteam1"]').fill('Owls');
      await panel.locator('[data-name="inputteam2"]').fill('Foxes');
      await byName(page, 'btnplayteam').tap();
      // A team card may speak to both teams: the teams are named within a few cards.
      const cards = [await waitForCard(page)];
      for (let i = 0; i < 4; ++i) cards.push(await nextCard(page));
      assert.ok(cards.some((t) => t.includes('Owls') || t.includes('Foxes')), cards.join('\n'));
      assert.ok(!cards.some((t) => t.includes('Ann') || t.includes('Bob')), 'the teams play, not the players');
      assert.equal(await page.evaluate(() => document.body.dataset.orientation), 'landscape-left');
    });
  });

  test('the roster shows before the game runs; what is typed and pressed there is the game\'s once it starts', async () => {
    await flow({}, async (page) => {
      // The game's script is held back until the player has typed and pressed.
      let release;
      const held = new Promise((resolve) => { release = resolve; });
      await page.route(/\/tovalo\.[0-9a-f]+\.js$/, async (route) => { await held; await route.continue(); });
      await page.goto(server.url, { waitUntil: 'commit' });  // the page's load waits for the script
      const early = (name) => page.locator(`[data-preview] [data-name="${name}"]`);
      await early('fieldname').waitFor({ state: 'visible' });
      assert.notEqual(await page.evaluate(() => document.body.dataset.ready), 'true', 'the game is not running yet');
      assert.equal((await early('txtplayertitle').textContent()).trim(), "Who's playing?", 'captions from the language');
      // A first start: the adults-only panel is there at once, and its answer is taken.
      await early('btnwarningok').tap();
      await early('objwarning').waitFor({ state: 'hidden' });
      await early('fieldname').fill('Zoë');
      await early('btnadd').tap();
      // The row shows at once; a press on it and a name the game would refuse wait for the game.
      const earlyRows = page.locator('[data-preview] [data-name="objparent"] [data-name="txtname"]');
      assert.deepEqual(await earlyRows.allTextContents(), ['Zoë']);
      assert.equal(await early('fieldname').inputValue(), '', 'Add emptied the field');
      await early('btnsober').tap();
      await early('fieldname').fill('zoë');
      await early('btnadd').tap();
      assert.deepEqual(await earlyRows.allTextContents(), ['Zoë'], 'a name already there is the game\'s to refuse');
      await early('fieldname').fill('');
      await early('fieldname').pressSequentially('Max');
      release();
      await page.waitForSelector('body[data-ready="true"]');
      assert.equal(await page.locator('[data-preview]').count(), 0, 'the painted screen is gone');
      await page.waitForFunction(() => {
        const panel = document.querySelector('[data-name="objwarning"]');
        return !panel || panel.hidden || !panel.isConnected;
      });
      assert.ok(await page.evaluate(() => /^s\d{4}-\d\d-\d\d$/.test(localStorage.getItem('tovalo.pref.dateLastWaring') || '')),
        'the game took the answer given before it ran');
      await page.waitForFunction(() => document.querySelectorAll('[data-name="objparent"] [data-name="txtname"]').length === 1);
      assert.deepEqual(await rosterNames(page), ['Zoë'], 'Add took the name typed before it');
      assert.equal(await page.locator('[data-name="objparent"] [data-name="btnsober"]').getAttribute('aria-pressed'), 'true',
        'the press on the row added before the game ran is the game\'s row\'s');
      assert.equal(await byName(page, 'fieldname').inputValue(), 'Max', 'the letters typed after it stay in the field');
      assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.getAttribute('data-name')), 'fieldname');
      await byName(page, 'fieldname').press('Enter');
      await page.waitForFunction(() => document.querySelectorAll('[data-name="objparent"] [data-name="txtname"]').length === 2);
      assert.deepEqual(await rosterNames(page), ['Zoë', 'Max']);
    });
  });

  test('the warning painted before the game runs stands still, and does not come in again when the game takes over', async () => {
    // As the first frame of the game's screen paints it.
    const atStart = () => window.addEventListener('tovalo-ready', () => requestAnimationFrame(() => {
      const card = document.querySelector('[data-name="objwarning"] .popup-card');
      window.__warningAtStart = card ? getComputedStyle(card).opacity : 'none';
    }));
    await flow({ initScripts: [atStart] }, async (page) => {
      let release;
      const held = new Promise((resolve) => { release = resolve; });
      await page.route(/\/tovalo\.[0-9a-f]+\.js$/, async (route) => { await held; await route.continue(); });
      await page.goto(server.url, { waitUntil: 'commit' });
      const card = page.locator('[data-preview] [data-name="objwarning"] .popup-card');
      await card.waitFor({ state: 'visible' });
      assert.equal(await card.evaluate((el) => el.getAnimations().length), 0, 'the painted panel plays nothing');
      release();
      await page.waitForFunction(() => window.__warningAtStart !== undefined);
      assert.equal(await page.evaluate(() => window.__warningAtStart), '1', 'the game\'s panel is there as the painted one was');
    });
  });

  test('the roster and the sip range survive a reload', async () => {
    await flow({}, async (page) => {
      await openApp(page, server.url);
      await addPlayers(page, ['Ann', 'Bøb', 'Иван=Ли']);
      await setSips(page, 2, 3);
      await page.reload();
      await page.waitForSelector('body[data-ready="true"]');
      assert.deepEqual(await rosterNames(page), ['Ann', 'Bøb', 'ИванЛи']);
      assert.equal(await byName(page, 'inputmin').inputValue(), '2');
      assert.equal(await byName(page, 'inputmax').inputValue(), '3');
    });
  });

  test('with the server stopped before the game starts, the offline set plays', async () => {
    const own = await startServer();
    try {
      await flow({ allowNetworkErrors: true }, async (page) => {
        await openApp(page, own.url);
        await addPlayers(page, ['Ann', 'Bob', 'Cem']);
        await setSips(page, 2, 4);
        await own.stop();
        await byName(page, 'btnplay').tap();
        await page.waitForSelector('body[data-screen="Level"]');
        await byName(page, 'btnlevel0').tap();
        const cards = [await waitForCard(page)];
        for (let i = 0; i < 3; ++i) cards.push(await nextCard(page));
        for (const t of cards) assert.doesNotMatch(t, UNRESOLVED, t);
      });
    } finally {
      await own.stop();
    }
  });

  test('a hostile player name shows as typed and runs nothing', async () => {
    await flow({}, async (page) => {
      await openApp(page, server.url);
      const hostile = ['"><script>window.__owned++</script>', '<img src=x onerror=alert(1)>'];
      await addPlayers(page, [...hostile, 'Ann']);
      // The roster keeps names without "=", its separator.
      assert.deepEqual(await rosterNames(page), [hostile[0], hostile[1].replace(/=/g, ''), 'Ann']);
      const rows = byName(page, 'objparent');
      assert.equal(await rows.locator('img, script').count(), 0);
      await setSips(page, 2, 4);
      await byName(page, 'btnplay').tap();
      await page.waitForSelector('body[data-screen="Level"]');
      await byName(page, 'btnlevel0').tap();
      await waitForCard(page);
      for (let i = 0; i < 4; ++i) await nextCard(page);
      assert.equal(await page.locator('main img:not([data-name]), main script').count(), 0);
      assert.equal(await page.evaluate(() => window.__owned), undefined);
      const policy = await page.evaluate(() => {
        const meta = document.querySelector('meta[http-equiv="Content-Security-Policy"]');
        return meta ? meta.content : '';
      });
      assert.match(policy, /script-src 'self' 'wasm-unsafe-eval';/);
    });
  });

  test('the first start speaks the browser\'s language, and the language chosen is kept', async () => {
    const term = (language, name) => JSON.parse(fs.readFileSync(path.join(root, 'i18n', `${language}.json`), 'utf8'))[name];
    await flow({ locale: 'fr-FR' }, async (page) => {
      await openApp(page, server.url);
      assert.equal((await byName(page, 'txtplayertitle').textContent()).trim(), term('French', 'Players title'));
      assert.equal(await byName(page, 'fieldname').getAttribute('placeholder'), term('French', 'Type a name'));
      await page.evaluate(() => window.localStorage.setItem('tovalo.language', 'German'));
      await page.reload();
      await page.waitForSelector('body[data-ready="true"]');
      assert.equal((await byName(page, 'txtplayertitle').textContent()).trim(), term('German', 'Players title'));
    });
  });

  test('a page that cannot start says so instead of staying blank', async () => {
    const cases = [
      { label: 'no WebAssembly', init: () => { delete window.WebAssembly; }, block: null, says: /cannot run WebAssembly/ },
      { label: 'the game file does not arrive', init: null, block: '**/*.wasm', says: /could not start/ },
    ];
    for (const c of cases) {
      const phone = await newPhonePage(browser, { initScripts: c.init ? [c.init] : [] });
      try {
        if (c.block) await phone.page.route(c.block, (r) => r.abort());
        await phone.page.goto(server.url);
        const box = phone.page.locator('#boot[role="alert"]');
        await box.waitFor({ state: 'visible' });
        assert.match(await box.textContent(), c.says, c.label);
        assert.match(await box.textContent(), /Reload the page/, c.label);
      } finally {
        await phone.close();
      }
    }
  });

  test('storage that throws (full) leaves the game playable', async () => {
    const full = () => {
      const quota = () => {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
      Storage.prototype.setItem = quota;
    };
    await flow({ initScripts: [full] }, async (page) => {
      await toCategories(page, ['Ann', 'Bob']);
      await byName(page, 'btnlevel0').tap();
      await waitForCard(page);
      const text = await nextCard(page);
      assert.ok(text.length > 0);
      assert.equal(await cardText(page), text);
    });
  });
});
