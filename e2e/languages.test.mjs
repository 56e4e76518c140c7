// The language picker in a phone's browser: Polish and Russian chosen with
// the flags, every screen's captions in that language and none in English,
// and the cards' sip words in the form their number asks for.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  addPlayers, byName, newPhonePage, nextCard, openApp, root, setSips, startServerAndBrowser,
  stopServerAndBrowser, waitForCard,
} from './support.mjs';

const terms = (language) => JSON.parse(fs.readFileSync(path.join(root, 'i18n', `${language}.json`), 'utf8'));
const english = terms('English');

// How a native speaker writes the sip word after each number.
const SIP_WORDS = {
  Polish: { word: /(\d+)\s+(łyk\p{L}*)/gu, form: (n) => (n === 1 ? 'łyk' : n <= 4 ? 'łyki' : 'łyków') },
  Russian: { word: /(\d+)\s+(глот\p{L}*)/gu, form: (n) => (n === 1 ? 'глоток' : n <= 4 ? 'глотка' : 'глотков') },
};

let server;
let browser;
before(async () => ({ server, browser } = await startServerAndBrowser()));
after(() => stopServerAndBrowser({ server, browser }));

// Every caption, placeholder and accessible name that names a term, and every
// visible text on the screen, as the page shows them now.
async function screenTexts(page) {
  return page.evaluate(() => {
    const shown = (el) => !el.closest('[hidden]') && el.getClientRects().length > 0;
    const named = [];
    for (const el of document.querySelectorAll('[data-term]'))
      named.push({ kind: 'data-term', term: el.dataset.term, text: el.textContent.trim(), shown: shown(el) });
    for (const el of document.querySelectorAll('[data-placeholder-term]'))
      named.push({ kind: 'placeholder', term: el.dataset.placeholderTerm, text: el.placeholder, shown: shown(el) });
    for (const el of document.querySelectorAll('[data-aria-term]'))
      named.push({ kind: 'aria-label', term: el.dataset.ariaTerm, text: el.getAttribute('aria-label'), shown: shown(el) });
    const visible = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const t = n.textContent.trim();
      if (t && n.parentElement && shown(n.parentElement)) visible.push(t);
    }
    return { screen: document.body.dataset.screen, named, visible };
  });
}

// Names, not words: the same text in every language.
const SAME_IN_EVERY_LANGUAGE = ['server app name', 'flagname'];

// Captions the code sets to another term of its own choosing (the soft wording).
const MAY_SHOW = { Cheers: ['Cheers soft'] };

// The screen speaks the language: each term in its text, and no English
// caption where the language words it otherwise.
async function assertInLanguage(page, language) {
  const mine = terms(language);
  const { screen, named, visible } = await screenTexts(page);
  assert.ok(named.length > 0, `${screen} names no terms`);
  for (const n of named) {
    assert.ok(mine[n.term], `${screen}: ${n.kind} "${n.term}" has no ${language} text`);
    const allowed = [n.term, ...(MAY_SHOW[n.term] || [])].map((t) => mine[t]);
    assert.ok(allowed.includes(n.text), `${screen}: ${n.kind} "${n.term}" shows "${n.text}", not ${language} "${mine[n.term]}"`);
  }
  const englishTexts = new Set(Object.entries(english).filter(([k]) => !SAME_IN_EVERY_LANGUAGE.includes(k)).map(([, t]) => t));
  const left = visible.filter((t) => englishTexts.has(t));
  assert.deepEqual(left, [], `${screen} shows English captions in ${language}`);
}

function assertSipWords(language, text) {
  const { word, form } = SIP_WORDS[language];
  const found = [...text.matchAll(word)];
  for (const m of found) assert.equal(m[2], form(Number(m[1])), `"${m[0]}" in: ${text}`);
  return found.length;
}

// A duel card's intro panel, checked and closed with its own button.
async function closeDuel(page, language) {
  if (!(await byName(page, 'duelCanvas').isVisible())) return;
  await assertInLanguage(page, language);
  await byName(page, 'btncloseduel').tap();
  await page.waitForFunction(() => document.querySelector('[data-name="duelCanvas"]').hidden);
}

async function confirmWarning(page) {
  if (!(await byName(page, 'btnwarningok').isVisible())) return;
  await byName(page, 'btnwarningok').tap();
  await page.waitForSelector('[data-name="objwarning"]', { state: 'detached' });
}

// The browser fetches the other languages once the game runs: the list offers
// a language from the first opening after it arrived.
async function pickLanguage(page, language) {
  const flag = byName(page, `btnflag${language}`);
  for (let i = 0; i < 20 && !(await flag.isVisible()); ++i) {
    if (await page.evaluate(() => !document.querySelector('[data-name="objflags"]').hidden))
      await byName(page, 'btnlanguage').tap();
    await page.waitForTimeout(250);
    await byName(page, 'btnlanguage').tap();
    await page.waitForSelector('[data-name="objflags"]:not([hidden])', { state: 'attached' });
  }
  await flag.tap();
  await page.waitForFunction((t) => {
    const el = document.querySelector('[data-name="txtplayertitle"]');
    return el && el.textContent.trim() === t;
  }, terms(language)['Players title']);
}

describe('the language picker', () => {
  for (const language of ['Polish', 'Russian']) {
    test(`${language}: every screen in ${language}, the cards' sip words in their plural forms`, async () => {
      const phone = await newPhonePage(browser);
      const { page } = phone;
      try {
        await openApp(page, server.url);
        await confirmWarning(page);
        await pickLanguage(page, language);
        await assertInLanguage(page, language);
        // The next launch starts in the chosen language; with the warning due
        // again, it shows in that language too.
        await page.evaluate(() => {
          for (const k of Object.keys(localStorage)) if (k.includes('dateLastWaring')) localStorage.removeItem(k);
        });
        await page.reload();
        await page.waitForSelector('body[data-ready="true"]');
        assert.ok(await byName(page, 'objwarning').isVisible(), 'the warning is due again');
        await assertInLanguage(page, language);
        await confirmWarning(page);

        await addPlayers(page, ['Ann', 'Bob', 'Cem']);
        await setSips(page, 1, 9);
        await assertInLanguage(page, language);
        await byName(page, 'btnplay').tap();
        await page.waitForSelector('body[data-screen="Level"]');
        await assertInLanguage(page, language);

        await byName(page, 'btnlevel0').tap();
        const cards = [await waitForCard(page)];
        await assertInLanguage(page, language);
        for (let i = 0; i < 14; ++i) {
          await closeDuel(page, language);
          cards.push(await nextCard(page));
        }
        await closeDuel(page, language);
        let sipWords = 0;
        for (const text of cards) {
          assert.doesNotMatch(text, /\{[A-Za-z0-9]+\}|%s|%a|\((s|e|a|ar|er|ken|-ów|-i\/-ów|ок\/ка|а)\)|i\(o\)/, text);
          sipWords += assertSipWords(language, text);
        }
        assert.ok(sipWords >= 5, `the cards name sips in ${language}: ${cards.join('\n')}`);
        const forms = new Set(cards.flatMap((t) => [...t.matchAll(SIP_WORDS[language].word)].map((m) => m[2])));
        assert.ok(forms.size >= 2, `more than one form of the sip word: ${[...forms]}`);

        // The bottom bar slides in from "More".
        if (!(await byName(page, 'btnmoremode').isVisible())) {
          await byName(page, 'btnbot').tap();
          await byName(page, 'btnmoremode').waitFor({ state: 'visible' });
        }
        await assertInLanguage(page, language);
        await byName(page, 'btnmoremode').tap();
        await page.waitForSelector('[data-name="moremodeScreen"]:not([hidden])');
        await assertInLanguage(page, language);
        await byName(page, 'btnmoreback').tap();
        await page.waitForSelector('[data-name="moremodeScreen"][hidden]', { state: 'attached' });

        if (!(await byName(page, 'btnendgame').isVisible())) {
          await byName(page, 'btnbot').tap();
          await byName(page, 'btnendgame').waitFor({ state: 'visible' });
        }
        await byName(page, 'btnendgame').tap();
        // Ending asks once, in the language too.
        await byName(page, 'objconfirm').waitFor({ state: 'visible' });
        assert.equal((await byName(page, 'txtconfirm').textContent()).trim(), terms(language)['End game question']);
        await assertInLanguage(page, language);
        await byName(page, 'btnconfirmyes').tap();
        await page.waitForSelector('body[data-screen="Gameover"]');
        await page.waitForFunction(() => document.querySelector('[data-name="txtexample"]').textContent.trim() !== '');
        await assertInLanguage(page, language);
        const example = (await byName(page, 'txtexample').textContent()).trim();
        assert.ok(Object.entries(terms(language)).some(([k, v]) => k.startsWith('catexample') && v === example),
          `the example is a ${language} one: ${example}`);
        assert.deepEqual(await phone.faults(), [], 'the page showed faults');
      } finally {
        await phone.close();
      }
    });
  }
});
