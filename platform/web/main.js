// The page side of the app: loads the game (WebAssembly), hands it the
// layouts and languages, and carries out what it asks of the browser through
// window.tovaloHost. The page's entry module, as Main.cpp is the game's: the start,
// and the first screen painted before the game runs.

import { host } from './host.js';
import { game, press, pump, queue, setGame, soon, tick } from './frames.js';
import { files, firstLanguageText, layoutsInPage } from './first.js';
import { armReminders, languageTexts, loadOtherLanguages, loadScript, PREF_PREFIX, storageGet } from './services.js';
import { readSharedCards } from './share.js';
import { fail, idOfControl, inPreview, inputs, layoutTexts, painted, richText } from './view.js';

// ---- The first screen before the game runs -----------------------------------------
// Painted from its layout and the first language as soon as both are here, so the
// roster shows while the game itself loads. At the start the game's own elements take
// its place in the same task (nothing is painted between), with what was typed, the
// focus and the presses made meanwhile carried over.
/** @type {{ name: string, kind: 'click' | 'submit', typed: [string, string][] }[]} */
const previewPresses = [];

/**
 * @param {string} screen
 * @param {string | undefined} languageText
 */
function paintPreview(screen, languageText) {
  if (game || painted.length || layoutTexts[screen] === undefined || !languageText) return;
  /** @type {Record<string, unknown>} */
  let terms;
  try {
    terms = JSON.parse(languageText);
  } catch (e) {
    return;
  }
  const doc = new DOMParser().parseFromString(layoutTexts[screen], 'text/html');
  // What the game shows or not at its start (data-late) waits for it; a panel shown until
  // confirmed for the day (data-until-day names the preference) is left out once it was today.
  // Its sounds are the game's to play (and to load when first played).
  for (const el of doc.querySelectorAll('script, audio, [data-template], [data-late]')) el.remove();
  const d = new Date();
  const today = `s${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  for (const el of doc.querySelectorAll('[data-until-day]')) {
    if (storageGet(PREF_PREFIX + el.getAttribute('data-until-day')) === today) el.remove();
  }
  for (const el of doc.querySelectorAll('[data-term]')) {
    const term = terms[el.getAttribute('data-term') || ''];
    if (typeof term === 'string' && !el.querySelector('[data-name]')) el.replaceChildren(richText(term));
  }
  for (const [attr, target] of [['data-placeholder-term', 'placeholder'], ['data-aria-term', 'aria-label']]) {
    for (const el of doc.querySelectorAll(`[${attr}]`)) {
      const term = terms[el.getAttribute(attr) || ''];
      if (typeof term === 'string') el.setAttribute(target, term);
    }
  }
  const orientation = doc.body.getAttribute('data-orientation');
  if (orientation) document.body.dataset.orientation = orientation;
  for (const el of [...doc.body.children]) {
    const copy = document.importNode(el, true);
    copy.setAttribute('data-preview', '');
    document.body.append(copy);
    painted.push(copy);
  }
  const bootBox = document.getElementById('boot');
  if (bootBox && painted.length) bootBox.hidden = true;
}

// What the painted screen's fields hold now.
function typedInPreview() {
  /** @type {[string, string][]} */
  const typed = [];
  for (const el of document.querySelectorAll('[data-preview] input')) {
    const field = /** @type {HTMLInputElement} */ (el);
    if (field.dataset.name) typed.push([field.dataset.name, field.value]);
  }
  return typed;
}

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
  if (!painted.length) return;
  const defaults = new Map();
  for (const el of document.querySelectorAll('[data-preview] input')) {
    const field = /** @type {HTMLInputElement} */ (el);
    if (field.dataset.name) defaults.set(field.dataset.name, field.defaultValue);
  }
  for (const el of painted.splice(0)) el.remove();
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
    const el = gameElement(p.name);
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

// Presses and Enter on the painted screen wait for the game.
document.addEventListener('click', (e) => {
  if (!inPreview(e.target)) return;
  const control = /** @type {Element} */ (e.target).closest('[data-click]');
  if (control instanceof HTMLElement && control.dataset.name) {
    previewPresses.push({ name: control.dataset.name, kind: 'click', typed: typedInPreview() });
    // A panel shown until confirmed for the day has one answer: it goes at once.
    const panel = control.closest('[data-until-day]');
    if (panel instanceof HTMLElement) panel.hidden = true;
  }
}, true);
document.addEventListener('keydown', (e) => {
  const el = e.target;
  if (e.key !== 'Enter' || e.isComposing || !(el instanceof HTMLInputElement) || !inPreview(el) || !el.dataset.name) return;
  e.preventDefault();
  previewPresses.push({ name: el.dataset.name, kind: 'submit', typed: typedInPreview() });
}, true);

// ---- Start ------------------------------------------------------------------------
async function boot() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run WebAssembly.');
    return;
  }
  try {
    // The language the game starts in is on its way since the page's first module ran.
    Object.assign(layoutTexts, layoutsInPage);
    const languageHere = firstLanguageText.then(([name, text]) => {
      languageTexts[name] = text;
      return text;
    });
    languageHere.then((text) => paintPreview(files.first, text)).catch(() => {});
    const [, create] = await Promise.all([languageHere, loadScript(files.js).then(() => window.createTovalo)]);
    if (typeof create !== 'function') throw new Error('the game script did not load');
    await readSharedCards();
    const started = await create({
      locateFile: (path) => (path.endsWith('.wasm') ? files.wasm : path),
      onAbort: (why) => fail(`the game stopped: ${why}`),
    });
    setGame(started);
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
