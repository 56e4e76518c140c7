// A party's evening in a phone's browser: one tap presses one control, refused
// names and taps say why, a reload and the Back gesture keep the game, the phone's
// keyboard leaves the roster usable. Every page on a 4x slower CPU.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  addPlayers, bottomBarButton, byName, cardText, leaveCards, openApp, rosterNames, runFlow, startServer,
  startServerAndBrowser, stopServerAndBrowser, waitForCard,
} from './support.mjs';

let server;
let browser;
before(async () => ({ server, browser } = await startServerAndBrowser()));
after(() => stopServerAndBrowser({ server, browser }));

const flow = (options, body) => runFlow(browser, options, body);

const screenOf = (page) => page.evaluate(() => document.body.dataset.screen);
const shown = (page, name) =>
  page.evaluate((n) => {
    const el = document.querySelector(`[data-name="${n}"]`);
    return !!el && el.isConnected && !el.hidden && el.getClientRects().length > 0;
  }, name);
const noticeText = async (page) => ((await shown(page, 'objnotice')) ? (await byName(page, 'objnotice').textContent()).trim() : '');

async function toCards(page, names = ['Ann', 'Bob'], level = 'btnlevel0') {
  await openApp(page, server.url);
  await addPlayers(page, names);
  await byName(page, 'btnplay').tap();
  await page.waitForSelector('body[data-screen="Level"]');
  await byName(page, level).tap();
  return waitForCard(page);
}

// What lies on the next button and what is open, for a tap that changed nothing.
const tapState = (page) =>
  page.evaluate(() => {
    const next = document.querySelector('[data-name="clicknextButton"]');
    const r = next.getBoundingClientRect();
    const top = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
    const open = [...document.querySelectorAll('[data-name]')]
      .filter((el) => /^obj|Canvas$|panel/i.test(el.dataset.name) && !el.hidden && el.getClientRects().length > 0)
      .map((el) => el.dataset.name);
    return { screen: document.body.dataset.screen, disabled: next.disabled, onTop: top && (top.closest('[data-name]') || top).dataset.name, open };
  });

// A duel card's intro lies over the cards until its Fight! is pressed.
async function closeDuel(page) {
  if (!(await shown(page, 'duelCanvas'))) return;
  await byName(page, 'btncloseduel').tap();
  await page.waitForFunction(() => document.querySelector('[data-name="duelCanvas"]').hidden);
}

// Next, once the button takes taps again (the card is hidden for half a second).
// The press is seen by the new text or by the hide it starts: a card may come
// round again with the very same text.
async function tapNext(page) {
  await page.waitForFunction(() => !document.querySelector('[data-name="clicknextButton"]').disabled);
  const previous = await cardText(page);
  await byName(page, 'clicknextButton').tap();
  await page.waitForFunction((old) => {
    const t = document.querySelector('[data-name="tmpdare"]').textContent.trim();
    return (t !== '' && t !== old) || document.querySelector('[data-name="clicknextButton"]').disabled;
  }, previous).catch(async (e) => {
    throw new Error(`the tap on next changed nothing (${e.message}): ${JSON.stringify(await tapState(page))}, card "${previous}"`);
  });
}

// The card stays what it is for a while (a second press would change it at once).
async function cardStays(page, text, ms = 700) {
  await page.waitForTimeout(ms);
  assert.equal(await cardText(page), text, 'the card below was not pressed');
}

describe('One tap presses one control', () => {
  test('50 closes of the duel intro at 4x CPU: each keeps its duel card', async () => {
    await flow({}, async (page) => {
      await toCards(page);
      let closes = 0;
      for (let taps = 0; closes < 50 && taps < 600; ++taps) {
        if (await shown(page, 'duelCanvas')) {
          const duel = await cardText(page);
          assert.match(duel, / vs /);
          // Fight! on odd closes, anywhere on the panel on even ones.
          if (closes % 2) await byName(page, 'btncloseduel').tap();
          else await page.touchscreen.tap(60, 60);
          await page.waitForFunction(() => document.querySelector('[data-name="duelCanvas"]').hidden);
          await cardStays(page, duel, 250);
          ++closes;
        } else {
          await tapNext(page);
        }
      }
      assert.equal(closes, 50);
    });
  });

  test('closing the warning, the rating popup, the language list and the more-modes panel presses nothing below', async () => {
    await flow({}, async (page) => {
      // The warning's OK lies over the roster: nothing there is pressed.
      await openApp(page, server.url, { confirmWarning: false });
      await byName(page, 'btnwarningok').tap();
      await page.waitForFunction(() => {
        const panel = document.querySelector('[data-name="objwarning"]');
        return !panel || panel.hidden || !panel.isConnected;
      });
      await page.waitForTimeout(300);
      assert.equal(await screenOf(page), 'Player');
      assert.equal(await shown(page, 'objflags'), false);
      assert.equal(await shown(page, 'objnotice'), false, 'play was not pressed');

      // The language list: a choice closes it, and nothing under it is pressed.
      await byName(page, 'btnlanguage').tap();
      await page.waitForFunction(() => !document.querySelector('[data-name="objflags"]').hidden);
      await byName(page, 'btnflagEnglish').tap();
      await page.waitForSelector('body[data-screen="Player"]');
      await page.waitForTimeout(300);
      assert.equal(await shown(page, 'objflags'), false);
      // A tap beside the open list closes it, and play under that tap is not pressed.
      await byName(page, 'btnlanguage').tap();
      await page.waitForFunction(() => !document.querySelector('[data-name="objflags"]').hidden);
      const play = await byName(page, 'btnplay').boundingBox();
      await page.touchscreen.tap(play.x + play.width / 2, play.y + play.height / 2);
      await page.waitForFunction(() => document.querySelector('[data-name="objflags"]').hidden);
      await page.waitForTimeout(300);
      assert.equal(await shown(page, 'objnotice'), false, 'play under the tap was not pressed');

      // The more-modes panel's Back lies over the next-card button.
      await addPlayers(page, ['Ann', 'Bob']);
      await byName(page, 'btnplay').tap();
      await page.waitForSelector('body[data-screen="Level"]');
      await byName(page, 'btnlevel0').tap();
      const card = await waitForCard(page);
      for (let i = 0; i < 3; ++i) {
        await (await bottomBarButton(page, 'btnmoremode')).tap();
        await byName(page, 'btnmoreback').waitFor({ state: 'visible' });
        await byName(page, 'btnmoreback').tap();
        await page.waitForFunction(() => document.querySelector('[data-name="moremodeScreen"]').hidden);
        await cardStays(page, card, 400);
      }
    });
  });

  test('the rating popup\'s answer presses nothing below it', async () => {
    await flow({}, async (page) => {
      await toCards(page);
      await (await bottomBarButton(page, 'btnback')).tap();
      await byName(page, 'btnconfirmyes').tap();
      await page.waitForSelector('body[data-screen="Player"]');
      await byName(page, 'objandroidratepopup').waitFor({ state: 'visible' });
      const names = await rosterNames(page);
      await byName(page, 'btnratepopupno').tap();
      await page.waitForFunction(() => document.querySelector('[data-name="objandroidratepopup"]').hidden);
      await page.waitForTimeout(400);
      assert.equal(await screenOf(page), 'Player');
      assert.deepEqual(await rosterNames(page), names, 'no row was deleted');
      assert.equal(await shown(page, 'objnotice'), false, 'play was not pressed');
    });
  });
});

describe('Names that make sense, refusals that say why', () => {
  test('a blank or repeated name is refused with a message that goes; names are trimmed; the field keeps the focus', async () => {
    await flow({}, async (page) => {
      await openApp(page, server.url);
      const field = byName(page, 'fieldname');
      await field.fill('   Ann   ');
      await field.press('Enter');
      await page.waitForFunction(() => document.querySelectorAll('[data-name="objparent"] [data-name="txtname"]').length === 1);
      assert.deepEqual(await rosterNames(page), ['Ann']);
      assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.dataset.name), 'fieldname');

      for (const typed of ['     ', ' ann ', 'Ann']) {
        await field.fill(typed);
        await byName(page, 'btnadd').tap();
        // The notice may still show the last refusal: its new text says this one was taken.
        const expected = typed.trim() ? 'That name is already on the list.' : 'Type a name first.';
        await page.waitForFunction((t) => {
          const notice = document.querySelector('[data-name="objnotice"]');
          return !notice.hidden && notice.textContent.trim() === t;
        }, expected, { timeout: 5000 }).catch(() => {});
        assert.equal(await noticeText(page), expected, `"${typed}"`);
        assert.deepEqual(await rosterNames(page), ['Ann']);
        assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.dataset.name), 'fieldname',
          'the field keeps the focus after Add');
      }
      // Gone after a moment.
      await page.waitForFunction(() => document.querySelector('[data-name="objnotice"]').hidden, null, { timeout: 6000 });

      // Play with one name, and an amount out of range, say why.
      await byName(page, 'btnplay').tap();
      await page.waitForFunction(() => !document.querySelector('[data-name="objnotice"]').hidden);
      assert.equal(await noticeText(page), 'Add at least two players to start.');
      const max = byName(page, 'inputmax');
      await max.fill('12');
      await max.blur();
      await page.waitForFunction(() => /from 1 to 9/.test(document.querySelector('[data-name="objnotice"]').textContent));
      assert.equal(await max.inputValue(), '5');
    });
  });

  test('a team game without both names says so, in the current language; the placeholders are hints', async () => {
    await flow({}, async (page) => {
      await openApp(page, server.url);
      await byName(page, 'btnlanguage').tap();
      await byName(page, 'btnflagGerman').tap();
      // The roster screen comes again in German at the next frame.
      await page.waitForFunction(() => document.documentElement.lang === 'de', null, { timeout: 5000 })
        .catch(async () => assert.fail(`the page speaks German, not "${await page.evaluate(() => document.documentElement.lang)}"`));
      await page.waitForSelector('body[data-screen="Player"]');
      await addPlayers(page, ['Ann', 'Bob']);
      await byName(page, 'btnplay').tap();
      await page.waitForSelector('body[data-screen="Level"]');
      assert.equal(await byName(page, 'inputteam1').getAttribute('placeholder'), 'Name von Team 1…');
      await byName(page, 'inputteam1').fill('Rot');
      await byName(page, 'btnlevel2').tap();
      await page.waitForFunction(() => !document.querySelector('[data-name="objnotice"]').hidden);
      assert.equal(await noticeText(page), 'Gib beiden Teams einen Namen.');
      assert.equal(await screenOf(page), 'Level');
      // Answered at the tap's release: the browser's own tap that follows takes no focus from it.
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.dataset.name), 'inputteam2',
        'the missing name\'s field has the focus');
    });
  });
});

describe('The rating day across a change of language', () => {
  test('a day started in English is the same day in German and then Finnish: the game count stays', async () => {
    // A day begun an hour ago in English's form, with two games played.
    const seed = () => {
      const d = new Date(Date.now() - 3600 * 1000);
      const h = d.getHours() % 12 || 12;
      const pad = (n) => String(n).padStart(2, '0');
      const text = `${d.getMonth() + 1}/${d.getDate()}/${d.getFullYear()} ${h}:${pad(d.getMinutes())}:${pad(d.getSeconds())} ${d.getHours() < 12 ? 'AM' : 'PM'}`;
      if (!localStorage.getItem('tovalo.pref.datepref')) {
        localStorage.setItem('tovalo.language', 'English');
        localStorage.setItem('tovalo.pref.datepref', `s${text}`);
        localStorage.setItem('tovalo.pref.dateprefculture', 'sen-US');
        localStorage.setItem('tovalo.pref.todaygamecount', 'i2');
        localStorage.setItem('tovalo.pref.showrateus', 'i0');
        localStorage.setItem('tovalo.pref.showratedare', 'i0');
      }
    };
    await flow({ initScripts: [seed] }, async (page) => {
      await openApp(page, server.url);
      const stored = () => page.evaluate(() => [localStorage.getItem('tovalo.pref.datepref'), localStorage.getItem('tovalo.pref.todaygamecount')]);
      const [date] = await stored();
      assert.match(date, /^s\d+\/\d+\/\d{4} \d+:\d\d:\d\d [AP]M$/);
      for (const language of ['German', 'Finnish']) {
        await byName(page, 'btnlanguage').tap();
        await byName(page, `btnflag${language}`).tap();
        await page.waitForFunction((l) => localStorage.getItem('tovalo.language') === l, language);
        await page.waitForSelector('body[data-screen="Player"]');
        assert.deepEqual(await stored(), [date, 'i2'], `after the switch to ${language}`);
      }
      await page.reload();
      await page.waitForSelector('body[data-ready="true"]');
      assert.deepEqual(await stored(), [date, 'i2'], 'after a reload in Finnish');
    });
  });
});

describe('A reload mid-game', () => {
  test('comes back to the same category, roster, card and turn; the deck goes on without repeats', async () => {
    await flow({}, async (page) => {
      const players = ['Ann', 'Bob', 'Cem'];
      await toCards(page, players, 'btnlevel3');
      const seen = new Set([await cardText(page)]);
      for (let i = 0; i < 6; ++i) {
        await closeDuel(page);
        await tapNext(page);
        seen.add(await cardText(page));
      }
      const card = await cardText(page);
      const title = (await byName(page, 'tmptitle').textContent()).trim();
      const colour = await byName(page, 'imgbackground').evaluate((el) => el.style.backgroundColor);

      await page.reload();
      await page.waitForSelector('body[data-ready="true"]');
      await page.waitForSelector('body[data-screen="Gameplay"]');
      await page.waitForFunction((t) => document.querySelector('[data-name="tmpdare"]').textContent.trim() === t, card);
      assert.equal((await byName(page, 'tmptitle').textContent()).trim(), title);
      assert.equal(await byName(page, 'imgbackground').evaluate((el) => el.style.backgroundColor), colour);
      assert.equal(await page.evaluate(() => document.body.dataset.orientation), 'landscape-left');

      // The next cards are new ones, for the next players in turn.
      for (let i = 0; i < 5; ++i) {
        await closeDuel(page);
        await tapNext(page);
        const next = await cardText(page);
        assert.ok(!seen.has(next), `a card came again: ${next}`);
        seen.add(next);
      }
      // Ending the game forgets it: the next reload opens the roster.
      await closeDuel(page);
      await (await bottomBarButton(page, 'btnendgame')).tap();
      const yes = byName(page, 'btnconfirmyes');
      if (await yes.count()) await yes.tap();
      await page.waitForSelector('body[data-screen="Gameover"]');
      await page.reload();
      await page.waitForSelector('body[data-ready="true"]');
      await page.waitForTimeout(500);
      assert.equal(await screenOf(page), 'Player');
      assert.deepEqual(await rosterNames(page), players);
    });
  });
});

describe('The browser\'s Back inside the game', () => {
  test('Back closes a panel first, asks once before leaving the cards, steps back to the roster; Forward brings back nothing stale', async () => {
    await flow({}, async (page) => {
      await toCards(page, ['Ann', 'Bob', 'Cem']);
      const card = await cardText(page);
      const back = async () => {
        await page.goBack({ waitUntil: 'commit' }).catch(() => {});
        await page.waitForTimeout(300);
      };

      // The bottom bar, then the more-modes panel: each closes first.
      await byName(page, 'btnbot').tap();
      await page.waitForFunction(() => document.querySelector('[data-name="animbot"]').classList.contains('state-open'));
      await back();
      await page.waitForFunction(() => !document.querySelector('[data-name="animbot"]').classList.contains('state-open'));
      await page.waitForTimeout(400); // the bar's own closing
      await (await bottomBarButton(page, 'btnmoremode')).tap();
      await byName(page, 'moremodeScreen').waitFor({ state: 'visible' });
      await back();
      await page.waitForFunction(() => document.querySelector('[data-name="moremodeScreen"]').hidden);
      assert.equal(await screenOf(page), 'Gameplay');
      assert.equal(await cardText(page), card);

      // Back on the cards asks; Back again keeps playing; the answer "leave" goes to the categories.
      await back();
      await byName(page, 'objconfirm').waitFor({ state: 'visible' });
      assert.equal((await byName(page, 'txtconfirm').textContent()).trim(), 'Leave this game?');
      await back();
      await page.waitForFunction(() => document.querySelector('[data-name="objconfirm"]').hidden);
      assert.equal(await screenOf(page), 'Gameplay');
      assert.equal(await cardText(page), card);
      await back();
      await byName(page, 'btnconfirmyes').tap();
      await page.waitForSelector('body[data-screen="Level"]');
      assert.equal(new URL(page.url()).origin, server.url, 'still in the app');

      // Categories → roster; Forward then changes nothing.
      await back();
      await page.waitForSelector('body[data-screen="Player"]');
      await page.goForward({ waitUntil: 'commit' }).catch(() => {});
      await page.waitForTimeout(600);
      assert.equal(await screenOf(page), 'Player');
      assert.equal(new URL(page.url()).origin, server.url);

      // The bar's "Players" and "end game" ask once as well.
      if (await shown(page, 'objandroidratepopup')) await byName(page, 'btnratepopupno').tap();
      await byName(page, 'btnplay').tap();
      await page.waitForSelector('body[data-screen="Level"]');
      await byName(page, 'btnlevel0').tap();
      await waitForCard(page);
      await (await bottomBarButton(page, 'btnendgame')).tap();
      await byName(page, 'objconfirm').waitFor({ state: 'visible' });
      assert.equal((await byName(page, 'txtconfirm').textContent()).trim(), 'End this game?');
      await byName(page, 'btnconfirmno').tap();
      await page.waitForFunction(() => document.querySelector('[data-name="objconfirm"]').hidden);
      assert.equal(await screenOf(page), 'Gameplay');
      await (await bottomBarButton(page, 'btnback')).tap();
      await byName(page, 'btnconfirmyes').tap();
      await page.waitForSelector('body[data-screen="Player"]');
    });
  });
});

describe('The team game from the game-over screen', () => {
  test('"Play this" on Teams asks for two team names and plays them, never the players', async () => {
    await flow({}, async (page) => {
      const players = ['Ann', 'Bob', 'Cem'];
      await toCards(page, players);
      await (await bottomBarButton(page, 'btnendgame')).tap();
      await byName(page, 'btnconfirmyes').tap();
      await page.waitForSelector('body[data-screen="Gameover"]');
      await byName(page, 'btnnext').tap();
      await byName(page, 'pack2').waitFor({ state: 'visible' });
      await byName(page, 'btnplaypack2').tap();
      await page.waitForFunction(() => !document.querySelector('[data-name="objnotice"]').hidden);
      assert.equal(await noticeText(page), 'Give both teams a name.');
      assert.equal(await screenOf(page), 'Gameover');
      await byName(page, 'inputteam1').fill('Owls');
      await byName(page, 'inputteam2').fill('Foxes');
      await byName(page, 'btnplaypack2').tap();
      const cards = [await waitForCard(page)];
      for (let i = 0; i < 4; ++i) {
        await closeDuel(page);
        await tapNext(page);
        cards.push(await cardText(page));
      }
      for (const c of cards) for (const p of players) assert.ok(!c.includes(p), `a team card names a player: ${c}`);
      assert.ok(cards.some((c) => /Owls|Foxes/.test(c)), `the cards name the teams: ${cards.join(' | ')}`);
    });
  });
});

describe('Typing a roster with the phone\'s keyboard open', () => {
  for (const [width, height] of [[360, 330], [320, 300]]) {
    test(`at ${width}x${height}: the field keeps the focus, the new row comes into sight, nothing overlaps play`, async () => {
      await flow({ contextOptions: { viewport: { width, height } } }, async (page) => {
        await openApp(page, server.url);
        const names = ['Ann', 'Bob', 'Cem', 'Dee', 'Eve', 'Flo', 'Gus'];
        const field = byName(page, 'fieldname');
        await field.tap();
        for (const [i, n] of names.entries()) {
          await page.keyboard.type(n);
          if (i % 2) await byName(page, 'btnadd').tap();
          else await page.keyboard.press('Enter');
          await page.waitForFunction((c) => document.querySelectorAll('[data-name="objparent"] [data-name="txtname"]').length === c, i + 1);
          assert.equal(await page.evaluate(() => document.activeElement && document.activeElement.dataset.name), 'fieldname',
            `the field keeps the focus after ${i % 2 ? 'Add' : 'Enter'}`);
        }
        assert.deepEqual(await rosterNames(page), names);
        await page.waitForTimeout(400);
        const box = await page.evaluate(() => {
          const r = (n) => document.querySelector(`[data-name="${n}"]`).getBoundingClientRect().toJSON();
          const rows = [...document.querySelectorAll('[data-name="objparent"] > li')];
          const name = rows[0].querySelector('[data-name="txtname"]');
          return {
            field: r('fieldname'), add: r('btnadd'), roster: r('objparent'), play: r('btnplay'), max: r('inputmax'),
            last: rows[rows.length - 1].getBoundingClientRect().toJSON(),
            nameLines: name.getBoundingClientRect().height / parseFloat(getComputedStyle(name).lineHeight || '20'),
            pageScroll: document.scrollingElement.scrollHeight - window.innerHeight,
          };
        });
        assert.ok(box.field.width >= 140 && box.field.height >= 44, `the field keeps its size: ${JSON.stringify(box.field)}`);
        assert.ok(box.add.width >= 44 && box.add.height >= 44, `Add keeps its size: ${JSON.stringify(box.add)}`);
        assert.ok(box.nameLines < 1.6, `a short name stays on one line (${box.nameLines} lines)`);
        assert.ok(box.last.bottom <= box.roster.bottom + 1 && box.last.top >= box.roster.top - 1, `the new row is in sight: ${JSON.stringify([box.last, box.roster])}`);
        assert.ok(box.roster.bottom <= box.play.top && box.max.bottom <= box.play.top, 'nothing overlaps play');
        assert.ok(box.play.bottom <= height + 1, 'play is on screen');
        assert.ok(box.pageScroll <= 1, 'the page itself does not scroll');
      });
    });
  }
});

describe('Offline play', () => {
  // A card without its sip amounts: what stays the same whatever the draw.
  const skeleton = (text) => text.replace(/\d+/g, '#').replace(/\b(Ann|Bob)\b/g, '@');

  async function playCards(page, count) {
    const cards = [skeleton(await cardText(page))];
    while (cards.length < count) {
      await closeDuel(page);
      await tapNext(page);
      cards.push(skeleton(await cardText(page)));
    }
    return cards;
  }

  test('each offline game deals its own order, and after a switch the whole set comes round', async () => {
    const own = await startServer();
    try {
      await flow({ allowNetworkErrors: true }, async (page) => {
        await openApp(page, own.url);
        await addPlayers(page, ['Ann', 'Bob']);
        // Online first: the Wild category's done list then holds cards the offline set lacks.
        await byName(page, 'btnplay').tap();
        await page.waitForSelector('body[data-screen="Level"]');
        await byName(page, 'btnlevel3').tap();
        await waitForCard(page);
        await playCards(page, 9);
        await closeDuel(page);
        await own.stop();

        // Offline, the same category again from the panel: the whole set comes round (the
        // cursor goes on where it was, so a pass may end early; two passes hold a whole one).
        await (await bottomBarButton(page, 'btnmoremode')).tap();
        await byName(page, 'btnmode3').waitFor({ state: 'visible' });
        await byName(page, 'btnmode3').tap();
        await page.waitForFunction(() => document.querySelector('[data-name="moremodeScreen"]').hidden);
        await page.waitForFunction(() => document.querySelector('[data-name="tmpdare"]').textContent.trim() !== '');
        assert.equal((await byName(page, 'tmptitle').textContent()).trim(), 'Wild', 'an offline card is headed by its category');
        const cards = await playCards(page, 27);
        assert.ok(new Set(cards).size >= 13, `the whole set of 13: ${[...new Set(cards)].join(' | ')}`);

        // Two fresh offline games: two orders.
        const orders = [];
        for (let game = 0; game < 2; ++game) {
          await closeDuel(page);
          await leaveCards(page, 'btnback');
          await page.waitForSelector('body[data-screen="Player"]');
          if (await shown(page, 'objandroidratepopup')) await byName(page, 'btnratepopupno').tap();
          await byName(page, 'btnplay').tap();
          await page.waitForSelector('body[data-screen="Level"]');
          await byName(page, 'btnlevel0').tap();
          await waitForCard(page);
          orders.push((await playCards(page, 6)).join(' | '));
        }
        assert.notEqual(orders[0], orders[1], 'the offline set is shuffled per game');
      });
    } finally {
      await own.stop();
    }
  });
});

describe('A long name', () => {
  test('shows whole on the cards and in the duel intro, each word on one line', async () => {
    await flow({}, async (page) => {
      const long = 'Maximiliana Konstantinopoulou Wellington';
      await toCards(page, [long, 'Bob']);
      // Each word of the name inside el lies on one line and within el's box.
      const wordsWhole = (name) => page.evaluate(([n, words]) => {
        const out = [];
        for (const el of document.querySelectorAll(`[data-name="${n}"]`)) {
          if (!el.getClientRects().length) continue;
          const text = el.textContent;
          for (const w of words) {
            const at = text.indexOf(w);
            if (at < 0) continue;
            const node = [...el.querySelectorAll('*'), el].flatMap((e) => [...e.childNodes]).find((c) => c.nodeType === 3 && c.data.includes(w));
            if (!node) continue;
            const r = document.createRange();
            r.setStart(node, node.data.indexOf(w));
            r.setEnd(node, node.data.indexOf(w) + w.length);
            // One box per line the word spans (the page may be turned: no coordinates).
            const parts = [...r.getClientRects()].filter((q) => q.width > 0 && q.height > 0).length;
            const inside = el.scrollWidth <= el.clientWidth + 1 && el.scrollHeight <= el.clientHeight + 1;
            out.push({ w, lines: parts, inside, size: getComputedStyle(el).fontSize });
          }
        }
        return out;
      }, [name, long.split(' ')]);
      let duelSeen = false;
      let cardSeen = false;
      for (let i = 0; i < 16 && !(duelSeen && cardSeen); ++i) {
        if (await shown(page, 'duelCanvas')) {
          await page.waitForTimeout(1400); // the intro's names have flown in
          for (const name of ['player1', 'player2']) {
            for (const r of await wordsWhole(name)) {
              duelSeen = true;
              assert.equal(r.lines, 1, `duel: "${r.w}" is cut`);
              assert.ok(r.inside, `duel: "${r.w}" leaves its box: ${JSON.stringify(r)}`);
            }
          }
          await byName(page, 'btncloseduel').tap();
          await page.waitForFunction(() => document.querySelector('[data-name="duelCanvas"]').hidden);
        }
        await page.waitForTimeout(600);
        for (const r of await wordsWhole('tmpdare')) {
          cardSeen = true;
          assert.equal(r.lines, 1, `card: "${r.w}" is cut`);
          assert.ok(r.inside, `card: "${r.w}" leaves its box`);
        }
        await tapNext(page);
      }
      assert.ok(cardSeen, 'a card named the long name');
    });
  });
});
