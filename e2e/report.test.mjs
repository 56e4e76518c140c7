// Reporting a card: asked first, posted as its own statement, never dealt again on
// this phone, and out of every feed once the server's report limit is reached.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  addPlayers, byName, launchBrowser, openApp, runFlow, setSips, startServer, stopServerAndBrowser, waitForCard,
} from './support.mjs';

let server;
let browser;
before(async () => {
  server = await startServer({ args: ['--prune-reports', '1'] });
  browser = await launchBrowser();
});
after(() => stopServerAndBrowser({ server, browser }));

async function feedIds(lang, category) {
  const query = `SELECT id, colortemp, title, question FROM Corvane WHERE lang = '${lang}' AND category = ${category} AND players <= 2`;
  const r = await fetch(`${server.url}/QARN/getcontentjson.php`, {
    method: 'POST',
    body: new URLSearchParams({ query, rownbr: '5' }),
  });
  assert.equal(r.status, 200);
  return (await r.json()).map((c) => Number(c.id));
}

test('a reported card is asked for, sent, kept off this phone and, at the limit, off every feed', async () => {
  await runFlow(browser, {}, async (page) => {
    await openApp(page, server.url);
    await addPlayers(page, ['Ann', 'Bob']);
    await setSips(page, 1, 3);
    await byName(page, 'btnplay').tap();
    await page.waitForSelector('body[data-screen="Level"]');
    await byName(page, 'btnlevel0').tap();
    const text = await waitForCard(page);

    await byName(page, 'btnreport').tap();
    await byName(page, 'objreportconfirm').waitFor({ state: 'visible' });
    await byName(page, 'btnreportcancel').tap();
    await byName(page, 'objreportconfirm').waitFor({ state: 'hidden' });
    assert.equal(await byName(page, 'tmpdare').innerText(), text, 'kept: the same card');

    await byName(page, 'btnreport').tap();
    const sent = page.waitForRequest((r) => r.url().endsWith('/QV/postupdate.php'));
    await byName(page, 'btnreportsend').tap();
    const request = await sent;
    const query = new URLSearchParams(request.postData()).get('query');
    const id = Number((query.match(/^UPDATE Corvane SET reports = reports\+1 WHERE id=(\d+)$/) || [])[1]);
    assert.ok(id > 0, `the report names a challenge: ${query}`);
    assert.equal((await request.response()).status(), 200);

    assert.equal(server.sql(`SELECT reports FROM Corvane WHERE id = ${id}`), '1');
    assert.ok(!(await feedIds('en', 0)).includes(id), 'one report is the limit here: the card left the feed');
    const kept = await page.evaluate(() => (localStorage.getItem('tovalo.pref.reportedchallenges0') || '').slice(1));
    assert.ok(kept.split(',').includes(String(id)), `this phone keeps the report: ${kept}`);
  });
});
