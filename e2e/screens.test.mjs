// The widgets around the game in a phone's browser: the sound switch, the
// language and the confirmed warning across a reload, the capture key, and
// "end game" through the game-over screen into a new game.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  addPlayers, appDir, byName, cardText, openApp, runFlow, setSips, startServerAndBrowser,
  stopServerAndBrowser, waitForCard,
  leaveCards,
} from './support.mjs';

// The page is drawn into a canvas with its pictures: a build without them cannot be captured.
const assetsBuilt = fs.existsSync(path.join(appDir, 'assets'));

let server;
let browser;
before(async () => ({ server, browser } = await startServerAndBrowser()));
after(() => stopServerAndBrowser({ server, browser }));

const flow = (body) => runFlow(browser, {}, body);

async function reload(page) {
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
}

const soundPicture = (page) => byName(page, 'btnsoundswitch').evaluate((el) => el.style.backgroundImage);
const warningShown = (page) =>
  page.evaluate(() => {
    const panel = document.querySelector('[data-name="objwarning"]');
    return !!panel && panel.isConnected && !panel.hidden;
  });

describe('Around the game in a phone browser', () => {
  test('the warning shows until confirmed, and stays away after a reload that day', async () => {
    await flow(async (page) => {
      await openApp(page, server.url, { confirmWarning: false });
      assert.equal(await warningShown(page), true);
      await byName(page, 'btnwarningok').tap();
      await page.waitForFunction(() => {
        const p = document.querySelector('[data-name="objwarning"]');
        return !p || !p.isConnected || p.hidden;
      });
      await reload(page);
      assert.equal(await warningShown(page), false);
    });
  });

  test('the sound switch survives a reload', async () => {
    await flow(async (page) => {
      await openApp(page, server.url);
      assert.match(await soundPicture(page), /sound-on\.svg/);
      await byName(page, 'btnsoundswitch').tap();
      await page.waitForFunction(() =>
        /sound-off\.svg/.test(document.querySelector('[data-name="btnsoundswitch"]').style.backgroundImage));
      await reload(page);
      assert.match(await soundPicture(page), /sound-off\.svg/);
      await byName(page, 'btnsoundswitch').tap();
      await page.waitForFunction(() =>
        /sound-on\.svg/.test(document.querySelector('[data-name="btnsoundswitch"]').style.backgroundImage));
    });
  });

  test('a chosen language survives a reload', async (t) => {
    await flow(async (page) => {
      await openApp(page, server.url);
      await byName(page, 'btnlanguage').tap();
      await page.waitForSelector('[data-name="objflags"]:not([hidden])');
      const offered = await page.$$eval('[data-name="objflags"] > li:not([hidden])', (els) =>
        els.map((el) => el.dataset.language));
      const other = offered.find((l) => l !== 'English');
      if (!other) {
        t.skip('only English is set up in this build');
        return;
      }
      await byName(page, `btnflag${other}`).tap();
      await page.waitForFunction(
        (want) => (document.querySelector('[data-name="btnlanguage"]').style.backgroundImage || '').includes(want),
        await byName(page, `imgflag${other}`).getAttribute('src'),
      );
      const caption = await byName(page, 'txtadd').textContent();
      await reload(page);
      assert.equal(await byName(page, 'txtadd').textContent(), caption);
      assert.match(await byName(page, 'btnlanguage').evaluate((el) => el.style.backgroundImage),
        new RegExp((await byName(page, `imgflag${other}`).getAttribute('src')).replace(/\./g, '\\.')));
    });
  });

  test('"k" saves the screen as a PNG download', async (t) => {
    if (!assetsBuilt) {
      t.skip('the build has no pictures yet');
      return;
    }
    await flow(async (page) => {
      await openApp(page, server.url);
      // One press is one file, though the page is drawn in the background.
      const download = page.waitForEvent('download', { timeout: 30000 });
      await page.keyboard.press('k');
      const d = await download;
      assert.equal(d.suggestedFilename(), 'testscreen-0.png');
      const bytes = fs.readFileSync(await d.path());
      assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
      // IHDR: width and height, then 8 bits per channel and colour type 2 (RGB, no alpha).
      assert.ok(bytes.readUInt32BE(16) > 0 && bytes.readUInt32BE(20) > 0);
      assert.equal(bytes[24], 8);
      assert.equal(bytes[25], 2);
    });
  });

  test('"end game" leads to the game-over screen, and a category there starts a new game', async () => {
    await flow(async (page) => {
      await openApp(page, server.url);
      await addPlayers(page, ['Ann', 'Bob', 'Cem']);
      await setSips(page, 2, 4);
      await byName(page, 'btnplay').tap();
      await page.waitForSelector('body[data-screen="Level"]');
      await byName(page, 'btnlevel0').tap();
      await waitForCard(page);
      await leaveCards(page, 'btnendgame');
      await page.waitForSelector('body[data-screen="Gameover"]');
      assert.equal(await page.evaluate(() => document.body.dataset.orientation), 'portrait');
      const example = (await byName(page, 'txtexample').textContent()).trim();
      assert.ok(example.length > 0, 'an example card shows');
      await byName(page, 'btnprevious').tap();
      await page.waitForSelector('[data-name="pack4"]:not([hidden])');
      await byName(page, 'btnplaypack4').tap();
      const text = await waitForCard(page);
      assert.ok(text.length > 0);
      assert.equal(await page.evaluate(() => document.body.dataset.orientation), 'landscape-left');
      assert.equal(await cardText(page), text);
    });
  });
});
