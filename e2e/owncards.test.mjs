// The group's own cards: written and previewed with the roster's names, refused when
// they would show wrong, kept on the phone, played mixed into a category; shared to
// another phone by a link whose fragment carries them, and refused whole when that
// link is damaged, too long or hostile.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import AxeBuilder from '@axe-core/playwright';
import {
  addPlayers, byName, confirmWarningPanel, launchBrowser, nextCard, openApp, runFlow, setSips, startServer,
  stopServerAndBrowser, waitForCard,
} from './support.mjs';

let server;
let browser;
before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});
after(() => stopServerAndBrowser({ server, browser }));

const SMALL = { viewport: { width: 320, height: 568 } };

async function openPanel(page) {
  await byName(page, 'btnowncards').tap();
  await byName(page, 'objowncards').waitFor({ state: 'visible' });
}

async function writeCard(page, text) {
  const rows = await byName(page, 'objownlist').locator('li').count();
  await byName(page, 'inputowncard').fill(text);
  await byName(page, 'btnownadd').tap();
  await page.waitForFunction((n) => document.querySelectorAll('[data-name="objownlist"] li').length === n, rows + 1);
}

async function listed(page) {
  return byName(page, 'objownlist').locator('[data-name="txtowncardtext"]').allInnerTexts();
}

// The link the panel shows, once the browser has packed it.
async function shownLink(page) {
  await page.waitForFunction(() => {
    const a = document.querySelector('[data-name="txtownlink"] a');
    return a && a.href.includes('#cards=');
  });
  return page.evaluate(() => document.querySelector('[data-name="txtownlink"] a').href);
}

async function axeSerious(page) {
  const result = await new AxeBuilder({ page }).analyze();
  return result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical').map((v) => v.id);
}

// A link as another phone would make it, around any text.
function linkOf(text) {
  return `${server.url}/#cards=${zlib.deflateRawSync(Buffer.from(text, 'utf8')).toString('base64url')}`;
}

test('two cards written on a small phone, refused when wrong, played mixed in with no vote and no post', async () => {
  await runFlow(browser, { contextOptions: SMALL }, async (page) => {
    const posted = [];
    page.on('request', (r) => {
      if (r.method() === 'POST') posted.push(r.postData() || '');
    });
    await openApp(page, server.url);
    await addPlayers(page, ['Ann', 'Bob']);
    await setSips(page, 2, 2);
    await openPanel(page);

    await byName(page, 'inputowncard').fill('{Player1} <i>hums</i>');
    await byName(page, 'txtownerror').waitFor({ state: 'visible' });
    assert.match(await byName(page, 'txtownerror').innerText(), /<i> isn't a tag/);
    await byName(page, 'btnownadd').tap();
    assert.deepEqual(await listed(page), [], 'a refused card is not kept');

    await byName(page, 'inputowncard').fill('{Player1} hums a song or drinks {sips} sip(s)');
    await page.waitForFunction(() => document.querySelector('[data-name="txtownpreview"]').textContent === 'Ann hums a song or drinks 2 sips');
    assert.ok(await byName(page, 'txtownerror').isHidden());
    await writeCard(page, '{Player1} hums a song or drinks {sips} sip(s)');
    await writeCard(page, '<b>{Player2}</b> picks the next song');
    assert.deepEqual(await listed(page), ['{Player1} hums a song or drinks {sips} sip(s)', '<b>{Player2}</b> picks the next song']);
    assert.ok((await shownLink(page)).startsWith(`${server.url}/#cards=`));
    await page.waitForFunction(() => {
      const qr = document.querySelector('[data-name="imgownqr"]');
      return qr && !qr.hidden && qr.width >= 100 && qr.getContext('2d').getImageData(0, 0, 1, 1).data[0] === 255;
    });
    await byName(page, 'btnownmix').tap();
    await page.waitForFunction(() => document.querySelector('[data-name="txtownmix"]').textContent.endsWith('on'));
    assert.equal(await byName(page, 'btnownmix').getAttribute('aria-pressed'), 'true', 'the switch says it is on');
    assert.deepEqual(await axeSerious(page), [], 'the open panel');
    const fits = await page.evaluate(() => [...document.querySelectorAll('[data-name="objowncards"] button, [data-name="objowncards"] input')]
      .filter((el) => el.checkVisibility())
      .map((el) => el.getBoundingClientRect())
      .every((r) => r.left >= 0 && r.right <= window.innerWidth + 0.5));
    assert.ok(fits, 'every control of the panel fits across a 320 px screen');
    await byName(page, 'btnownback').tap();
    await byName(page, 'objowncards').waitFor({ state: 'hidden' });

    await byName(page, 'btnplay').tap();
    await page.waitForSelector('body[data-screen="Level"]');
    assert.ok(await byName(page, 'btnlevel5').isVisible(), 'their cards are a category now');
    await byName(page, 'btnlevel0').tap();
    const seen = new Set();
    let text = await waitForCard(page);
    for (let i = 0; i < 14 && seen.size < 2; ++i) {
      if (/hums a song or drinks 2 sips|picks the next song/.test(text)) {
        seen.add(text);
        assert.ok(await byName(page, 'objlikedislike').isHidden(), 'no votes on their own cards');
        assert.ok(await byName(page, 'btnreport').isHidden());
      }
      if (seen.size < 2) text = await nextCard(page);
    }
    const texts = [...seen];
    assert.equal(texts.length, 2, `both came within fifteen cards: ${texts}`);
    assert.ok(texts.some((t) => /^(Ann|Bob) hums a song or drinks 2 sips$/.test(t)), texts.join(' / '));
    assert.ok(texts.some((t) => /^(Ann|Bob) picks the next song$/.test(t)), texts.join(' / '));
    assert.ok(posted.every((body) => !/hums|picks/.test(decodeURIComponent(body))), 'their cards never went to the server');
    const stored = await page.evaluate(() => localStorage.getItem('tovalo.pref.owncards'));
    assert.match(stored, /picks the next song/, 'kept on the phone');
  });
});

test('shared to a second phone by the link: shown, asked, added; the same link again adds nothing new', async () => {
  let link;
  await runFlow(browser, {}, async (page) => {
    await openApp(page, server.url);
    await openPanel(page);
    await writeCard(page, '{Player1}, tell {Player2} a secret or drink {sips} sip(s)');
    await writeCard(page, 'Everyone with a {AtoZ} in their name drinks or sings');
    link = await shownLink(page);
  });
  await runFlow(browser, {}, async (page) => {
    await openApp(page, link, { confirmWarning: false });
    await byName(page, 'objownshared').waitFor({ state: 'visible' });
    assert.match(await byName(page, 'txtownshared').innerText(), /New cards: 2/);
    assert.deepEqual(await byName(page, 'objownsharedlist').locator('li').allInnerTexts(),
      ['{Player1}, tell {Player2} a secret or drink {sips} sip(s)', 'Everyone with a {AtoZ} in their name drinks or sings']);
    assert.ok(!page.url().includes('#cards='), 'the address no longer carries them');
    await byName(page, 'btnownsharedyes').tap();
    await byName(page, 'objownshared').waitFor({ state: 'hidden' });
    await page.waitForFunction(() => document.querySelector('[data-name="objnotice"]').textContent.includes('Cards added: 2'));
    await confirmWarningPanel(page);
    await openPanel(page);
    assert.equal((await listed(page)).length, 2);

    await page.goto(link);
    await page.waitForSelector('body[data-ready="true"]');
    await byName(page, 'objownshared').waitFor({ state: 'visible' });
    assert.match(await byName(page, 'txtownshared').innerText(), /already have all the cards/);
    assert.ok(await byName(page, 'btnownsharedyes').isHidden());
  });
});

test('more cards than a QR code holds: the panel gives the link and says why there is no code', async () => {
  // Thirty long cards of words that do not repeat: a link longer than the 2,953 bytes of the largest code.
  let seed = 7;
  const syllable = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return 'ba be di fo gu ka le mi no pu ra se ti vo zu'.split(' ')[seed % 15] + 'lmnrst'[(seed >> 8) % 6];
  };
  const word = () => Array.from({ length: 2 + (seed % 3) }, syllable).join('');
  const cards = Array.from({ length: 30 }, (_, i) => `${i + 1} {Player1} says ${Array.from({ length: 22 }, word).join(' ')}`);
  const link = linkOf(`tovalo cards 1\n${cards.join('\n')}`);
  assert.ok(link.length > 2953, `more than the largest QR code holds (${link.length})`);
  await runFlow(browser, {}, async (page) => {
    await openApp(page, link, { confirmWarning: false });
    await byName(page, 'objownshared').waitFor({ state: 'visible' });
    assert.match(await byName(page, 'txtownshared').innerText(), /New cards: 30/);
    await byName(page, 'btnownsharedyes').tap();
    await byName(page, 'objownshared').waitFor({ state: 'hidden' });
    await confirmWarningPanel(page);
    await openPanel(page);
    assert.equal((await listed(page)).length, 30);
    assert.ok((await shownLink(page)).startsWith(`${server.url}/#cards=`), 'the link is there all the same');
    await byName(page, 'txtownqrlong').waitFor({ state: 'visible' });
    assert.ok(await byName(page, 'imgownqr').isHidden(), 'no code that no camera could read');
  });
});

test('a damaged, too long or hostile link says so, runs nothing and loses nothing', async () => {
  await runFlow(browser, {}, async (page) => {
    await openApp(page, server.url);
    await openPanel(page);
    await writeCard(page, 'Ours: {Player1} drinks {sips} sip(s) or dances');
    const bad = [
      [`${server.url}/#cards=%%%not-base64`, /damaged/],
      [`${server.url}/#cards=AAAAAAAA`, /damaged/],
      [linkOf('tovalo cards 1\n1 a\n1 b'), /damaged/],
      [`${server.url}/#cards=${'A'.repeat(13000)}`, /too long/],
      [linkOf(`tovalo cards 1\n1 ${'x'.repeat(200000)}`), /too long/],
      [linkOf('tovalo cards 1\n1 fine\n2 <img src=x onerror=alert(1)>'), /Card 2 in this link wouldn't show properly/],
      [linkOf('tovalo cards 1\n1 <script>alert(1)</script>'), /Card 1 in this link wouldn't show properly/],
    ];
    for (const [link, message] of bad) {
      await page.goto(link);
      await page.waitForSelector('body[data-ready="true"]');
      await byName(page, 'objownshared').waitFor({ state: 'visible' });
      assert.match(await byName(page, 'txtownshared').innerText(), message, link.slice(0, 80));
      assert.ok(await byName(page, 'btnownsharedyes').isHidden(), 'nothing to add');
      const injected = await page.evaluate(() => document.querySelectorAll('img[src="x"]').length +
        [...document.scripts].filter((el) => el.textContent.includes('alert(')).length);
      assert.equal(injected, 0, 'no markup of the link reached the page');
      await byName(page, 'btnownsharedno').tap();
      await byName(page, 'objownshared').waitFor({ state: 'hidden' });
    }
    await openPanel(page);
    assert.deepEqual(await listed(page), ['Ours: {Player1} drinks {sips} sip(s) or dances'], 'the cards there stay');
  });
});

test('their own category plays only their cards, with no download, by keyboard too', async () => {
  await runFlow(browser, {}, async (page) => {
    const feeds = [];
    page.on('request', (r) => {
      if (r.url().endsWith('/QARN/getcontentjson.php')) feeds.push(r.url());
    });
    await openApp(page, server.url);
    await addPlayers(page, ['Ann', 'Bob']);
    // Open, write and save with the keyboard alone.
    await byName(page, 'btnowncards').focus();
    await page.keyboard.press('Enter');
    await byName(page, 'objowncards').waitFor({ state: 'visible' });
    await page.waitForFunction(() => document.activeElement && document.activeElement.dataset.name === 'inputowncard');
    await page.keyboard.type('{Player1} does ten jumping jacks');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelectorAll('[data-name="objownlist"] li').length === 1);
    await page.keyboard.type('{Player2} tells a joke');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelectorAll('[data-name="objownlist"] li').length === 2);
    await byName(page, 'btnownback').focus();
    await page.keyboard.press('Enter');
    await byName(page, 'objowncards').waitFor({ state: 'hidden' });
    await byName(page, 'btnplay').tap();
    await page.waitForSelector('body[data-screen="Level"]');
    await byName(page, 'btnlevel5').tap();
    const texts = [await waitForCard(page)];
    for (let i = 0; i < 3; ++i) texts.push(await nextCard(page));
    for (const t of texts) assert.match(t, /^(Ann|Bob) (does ten jumping jacks|tells a joke)$/);
    assert.notEqual(texts[0].replace(/^\w+ /, ''), texts[1].replace(/^\w+ /, ''), 'the other card before one comes again');
    assert.equal((await byName(page, 'tmptitle').textContent()).trim(), 'Our cards');
    assert.deepEqual(feeds, [], 'nothing to download');
  });
});

test('a full storage says the cards stay only for the session, and they play all the same', async () => {
  const full = () => {
    Storage.prototype.setItem = () => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    };
  };
  await runFlow(browser, { initScripts: [full] }, async (page) => {
    await openApp(page, server.url);
    await addPlayers(page, ['Ann', 'Bob']);
    await openPanel(page);
    await writeCard(page, '{Player1} whistles a tune');
    await byName(page, 'txtownstatus').waitFor({ state: 'visible' });
    assert.match(await byName(page, 'txtownstatus').innerText(), /full or blocked/);
    await byName(page, 'btnownback').tap();
    await byName(page, 'btnplay').tap();
    await page.waitForSelector('body[data-screen="Level"]');
    await byName(page, 'btnlevel5').tap();
    assert.match(await waitForCard(page), /^(Ann|Bob) whistles a tune$/);
  });
});
