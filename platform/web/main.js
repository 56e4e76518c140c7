// The page side of the app: loads the game (WebAssembly), hands it the
// layouts and languages, and carries out what it asks of the browser through
// window.tovaloHost. The page's entry module, as Main.cpp is the game's: the start,
// and the game's taking over the first screen that first.js painted.

import { host } from './host.js';
import { press, pump, queue, setGame, soon, tick } from './frames.js';
import { endPreview, files, firstLanguageText, gameCode, inPreview, previewPresses, previewShown, typedInPreview } from './first.js';
import { armReminders, languageTexts, loadOtherLanguages, loadScript } from './services.js';
import { readSharedCards } from './share.js';
import { fail, idOfControl, inputs } from './view.js';

// What the game's screen must take: read before the game starts (it may move the
// focus), applied once its elements are there.
function readPreview() {
  const active = document.activeElement;
  const focus = active instanceof HTMLInputElement && inPreview(active) && active.dataset.name
    ? { name: active.dataset.name, start: active.selectionStart, end: active.selectionEnd }
    : null;
  return { typed: typedInPreview(), focus };
}

/** @param {ReturnType<typeof readPreview>} held */
function takeOver(held) {
  const shown = endPreview();
  if (!shown.length) return;
  // What the painted screen showed is there already: its entrance does not play again.
  const showing = new Set();
  for (const root of shown) {
    for (const el of [root, ...root.querySelectorAll('[data-name]')]) {
      if (el instanceof HTMLElement && el.dataset.name && !el.closest('[hidden]')) showing.add(el.dataset.name);
    }
  }
  const defaults = new Map();
  for (const el of document.querySelectorAll('[data-preview] input')) {
    const field = /** @type {HTMLInputElement} */ (el);
    if (field.dataset.name) defaults.set(field.dataset.name, field.defaultValue);
  }
  for (const el of shown) el.remove();
  // Before the next paint, once the screen's rows are settled (look.js): asked now, a
  // stored roster's every row would start its entrance only to drop it again.
  requestAnimationFrame(() => {
    for (const a of document.getAnimations()) {
      const target = a.effect instanceof KeyframeEffect ? a.effect.target : null;
      const named = target ? target.closest('[data-name]') : null;
      // An endless one (a glow) has no end to jump to.
      const ends = a.effect && a.effect.getComputedTiming().endTime !== Infinity;
      if (a instanceof CSSAnimation && ends && named instanceof HTMLElement && showing.has(named.dataset.name || '')) a.finish();
    }
  });
  /** @param {string} name */
  const gameElement = (name) => /** @type {HTMLElement | null} */ (document.querySelector(`[data-name="${CSS.escape(name)}"]`));
  // Each field's text as the game last heard it: a change is sent as an edit.
  const heard = new Map(defaults);
  /** @param {[string, string][]} typed */
  const tell = (typed) => {
    for (const [name, value] of typed) {
      if (heard.get(name) === value) continue;
      heard.set(name, value);
      const el = gameElement(name);
      if (el instanceof HTMLInputElement && inputs.has(el)) queue(['input', idOfControl(el), value]);
    }
  };
  // The presses in their order, each with the fields as they were then; the game
  // answers them in a frame of their own, before the last letters go in.
  const presses = previewPresses.splice(0);
  for (const p of presses) {
    tell(p.typed);
    let el = gameElement(p.name);
    if (p.row) {
      // A row added before the game ran: the game's own is there once the presses so far are answered.
      pump(performance.now());
      const row = gameElement(p.row.list)?.children[p.row.index];
      el = row ? /** @type {HTMLElement | null} */ (row.querySelector(`[data-name="${CSS.escape(p.name)}"]`)) : null;
    }
    if (!el) continue;
    if (p.kind === 'submit') queue(['submit', idOfControl(el), '']);
    else press(el);
  }
  if (presses.length) pump(performance.now());
  for (const [name, value] of held.typed) {
    const el = gameElement(name);
    if (!(el instanceof HTMLInputElement) || !inputs.has(el) || heard.get(name) === value) continue;
    el.value = value;
    queue(['input', idOfControl(el), value]);
  }
  if (held.focus) {
    const el = gameElement(held.focus.name);
    if (el instanceof HTMLInputElement) {
      el.focus({ preventScroll: true });
      if (held.focus.start !== null && held.focus.end !== null) el.setSelectionRange(held.focus.start, held.focus.end);
    }
  }
  soon();
}

// ---- Start ------------------------------------------------------------------------
async function boot() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run WebAssembly.');
    return;
  }
  try {
    // The language the game starts in is on its way since the page's first module ran.
    const languageHere = firstLanguageText.then(([name, text]) => {
      languageTexts[name] = text;
    });
    const [, create] = await Promise.all([languageHere, loadScript(files.js).then(() => window.createTovalo)]);
    if (typeof create !== 'function') throw new Error('the game script did not load');
    await readSharedCards();
    const code = gameCode;
    const started = await create({
      locateFile: (path) => (path.endsWith('.wasm') ? files.wasm : path),
      onAbort: (why) => fail(`the game stopped: ${why}`),
      // The code first.js compiled meanwhile; without it the game's script fetches its own.
      ...(code && {
        instantiateWasm: (imports, receive) => {
          code.then((m) => WebAssembly.instantiate(m, imports)).then(receive, (e) => fail(`the game's code could not load: ${e && e.message ? e.message : e}`));
          return {};
        },
      }),
    });
    setGame(started);
    // The painted screen is taken over once its paint was reported (on a slow load
    // long before the game is here).
    if (document.querySelector('[data-preview]')) await previewShown;
    const screen = files.first;
    const held = readPreview();
    if (!started.start(screen, window.location.origin)) throw new Error(`the screen "${screen}" could not be shown`);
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

window.tovaloHost = host;
boot();
