// The start: the layouts and the first language fetched beside the game's script,
// the first screen painted as soon as they are here, then the game loaded and
// started on the screen the build names, taking the painted screen's place.

import { fail } from './failure.js';
import { files, fetchText, loadScript } from './files.js';
import { setGame, tick } from './frames.js';
import { firstLanguage, languageTexts, loadOtherLanguages } from './languages.js';
import { layoutTexts } from './layouts.js';
import { armReminders } from './notifications.js';
import { readSharedCards } from './ownCards.js';
import { paintPreview, readPreview, takeOver } from './preview.js';

export async function boot() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run WebAssembly.');
    return;
  }
  try {
    // The language the game starts in comes with the layouts; the others follow the start.
    const first = firstLanguage();
    const layoutsHere = Promise.all(Object.entries(files.layouts).map(async ([name, path]) => { layoutTexts[name] = await fetchText(path); }));
    const languageHere = fetchText(files.languages[first]).then((text) => { languageTexts[first] = text; }, async (e) => {
      if (first === 'English' || !files.languages.English) throw e;
      languageTexts.English = await fetchText(files.languages.English);
    });
    Promise.all([layoutsHere, languageHere])
      .then(() => paintPreview(files.first, languageTexts[first] || languageTexts.English))
      .catch(() => {});
    const [, , create] = await Promise.all([layoutsHere, languageHere, loadScript(files.js).then(() => window.createTovalo)]);
    if (typeof create !== 'function') throw new Error('the game script did not load');
    await readSharedCards();
    const game = await create({
      locateFile: (path) => (path.endsWith('.wasm') ? files.wasm : path),
      onAbort: (why) => fail(`the game stopped: ${why}`),
    });
    setGame(game);
    const screen = files.first;
    const held = readPreview();
    if (!game.start(screen, window.location.origin)) throw new Error(`the screen "${screen}" could not be shown`);
    takeOver(held);
    const bootBox = document.getElementById('boot');
    if (bootBox) bootBox.hidden = true;
    document.body.dataset.ready = 'true';
    performance.mark('tovalo-ready');
    window.dispatchEvent(new Event('tovalo-ready'));
    requestAnimationFrame(tick);
    (window.requestIdleCallback || setTimeout)(loadOtherLanguages);
    armReminders();
    setInterval(armReminders, 30000);
  } catch (e) {
    fail(e && e.message ? e.message : e);
  }
}
