// The page's first module: index.html runs it the moment it arrives, before the
// others, and they import this same one. The build's files, the screens' layouts,
// the text of the language the game starts in, asked for at once (asked for by
// main.js, it waited for every other module first: on Fast 3G a round trip, 0.6 s),
// and the first screen painted before the game runs, from its layout and the terms
// of it that the page carries, as soon as the page is parsed: the roster shows while
// the rest of the page and the game load. Nothing here may import: it would wait
// for what it imports.

export const LANGUAGE_KEY = 'tovalo.language';
export const PREF_PREFIX = 'tovalo.pref.';

/** @param {string} id */
function jsonIn(id) {
  const tag = document.getElementById(id);
  return JSON.parse((tag && tag.textContent) || '{}');
}

// ---- The app's files by content name and the layouts, as the build wrote them in ----
/** @type {{ js: string, wasm: string, capture?: string, qrcode?: string, first: string, languages: Record<string, string>, browser: Record<string, string> }} */
export const files = jsonIn('tovalo-files');
/** @type {Record<string, string>} */
export const layoutsInPage = jsonIn('tovalo-layouts');
// The first screen's terms in each language, by language name.
/** @type {Record<string, Record<string, unknown>>} */
const firstTerms = jsonIn('tovalo-first-terms');

/** @param {string} path */
export async function fetchText(path) {
  const r = await fetch(path);
  if (!r.ok) throw new Error(`${path}: HTTP ${r.status}`);
  return r.text();
}

// ---- The language the game starts in ------------------------------------------------
export function preferredLanguages() {
  return navigator.languages && navigator.languages.length ? [...navigator.languages] : [navigator.language || 'en'];
}

// A storage that throws is the services' to report: here it holds nothing.
/** @param {string} key */
function storedValue(key) {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

// The language the game will pick at its start (WebLocalization does the same):
// the one chosen here before, else the browser's first that the app has, else English.
function firstLanguage() {
  const stored = storedValue(LANGUAGE_KEY);
  if (stored && files.languages[stored]) return stored;
  for (const tag of preferredLanguages()) {
    const name = files.browser[String(tag).split('-')[0].toLowerCase()];
    if (name && files.languages[name]) return name;
  }
  return files.languages.English ? 'English' : Object.keys(files.languages)[0];
}

const firstName = firstLanguage();
// [name, text] of the first language, English in its place when it cannot be had.
/** @type {Promise<[string, string]>} */
export const firstLanguageText = (async (name) => {
  try {
    return [name, await fetchText(files.languages[name])];
  } catch (e) {
    if (name === 'English' || !files.languages.English) throw e;
    return ['English', await fetchText(files.languages.English)];
  }
})(firstName);
// Its failure is the start's to report, whenever the start gets to it.
firstLanguageText.catch(() => {});

// The game's code, compiled as it downloads: asked for by the game's script, which
// comes later, the compiling began only once that script had run.
/** @type {Promise<WebAssembly.Module> | null} */
export const gameCode = typeof WebAssembly === 'object' && typeof WebAssembly.compileStreaming === 'function'
  ? WebAssembly.compileStreaming(fetch(files.wasm, { credentials: 'same-origin' }))
  : null;
// Its failure is the start's to report too.
if (gameCode) gameCode.catch(() => {});

// ---- Rich text: <color=#RRGGBB>, </color>, <b>, </b>; the rest is text --------
// A run from U+2068 to U+2069 (a player's name) is plain text in its own <bdi>:
// tags in it show as written and its direction stays inside it.
/** @param {string} text */
export function richText(text) {
  const frag = document.createDocumentFragment();
  /** @type {(DocumentFragment | HTMLElement)[]} */
  const stack = [frag];
  const top = () => stack[stack.length - 1];
  const tokens = /<color=(#[0-9a-fA-F]{6}(?:[0-9a-fA-F]{2})?)>|<\/color>|<b>|<\/b>|\u2068([^\u2069]*)\u2069?/g;
  let last = 0;
  let m;
  while ((m = tokens.exec(text)) !== null) {
    if (m.index > last) top().append(text.slice(last, m.index));
    if (m[2] !== undefined) {
      const run = document.createElement('bdi');
      run.textContent = m[2];
      top().append(run);
    } else if (m[1]) {
      const span = document.createElement('span');
      span.style.color = m[1];
      top().append(span);
      stack.push(span);
    } else if (m[0] === '<b>') {
      const b = document.createElement('b');
      top().append(b);
      stack.push(b);
    } else {
      const want = m[0] === '</b>' ? 'B' : 'SPAN';
      if (stack.length > 1 && top().nodeName === want) stack.pop();
      else top().append(m[0]);
    }
    last = tokens.lastIndex;
  }
  if (last < text.length) top().append(text.slice(last));
  return frag;
}

// ---- The first screen before the game runs -----------------------------------------
// At the start the game's own elements take its place in the same task (nothing is
// painted between), with what was typed, the focus and the presses made meanwhile
// carried over (main.js).
// A press on a row added here names the row by its list and place.
/** @type {{ name: string, kind: 'click' | 'submit', typed: [string, string][], row?: { list: string, index: number } }[]} */
export const previewPresses = [];
// The painted screen's row templates, by name.
/** @type {Map<string, Element>} */
const rowTemplates = new Map();
// Its elements, until the game's own take their place.
/** @type {Element[]} */
const painted = [];
// Over once the game started or could not: nothing is painted after.
let previewOver = false;
// Settled once the painted screen has been on the screen (the browser reported its
// largest paint): taken down before that, the browser would keep no paint of it and
// count the game's screen, which comes later, as the page's largest paint.
/** @type {() => void} */
let shown = () => {};
export const previewShown = new Promise((resolve) => {
  shown = () => resolve(undefined);
});

function watchLargestPaint() {
  if (!(window.PerformanceObserver && PerformanceObserver.supportedEntryTypes.includes('largest-contentful-paint'))) {
    shown();
    return;
  }
  new PerformanceObserver((list, observer) => {
    if (!list.getEntries().some((e) => inPreview(/** @type {LargestContentfulPaint} */ (e).element))) return;
    observer.disconnect();
    shown();
  }).observe({ type: 'largest-contentful-paint', buffered: true });
  // Nothing on it larger than what was painted before, or a hidden tab: the game waits no longer.
  setTimeout(shown, 250);
}

/** @param {EventTarget | null} target */
export function inPreview(target) {
  return painted.length > 0 && target instanceof Element && target.closest('[data-preview]') !== null;
}

// Ends the painted screen; its elements, for the caller to take down.
export function endPreview() {
  previewOver = true;
  return painted.splice(0);
}

/**
 * @param {string} screen
 * @param {Record<string, unknown>} terms
 */
function paintPreview(screen, terms) {
  if (previewOver || painted.length || layoutsInPage[screen] === undefined || !document.body) return;
  const doc = new DOMParser().parseFromString(layoutsInPage[screen], 'text/html');
  // What the game shows or not at its start (data-late) waits for it; a panel shown until
  // confirmed for the day (data-until-day names the preference) is left out once it was today.
  // Its sounds are the game's to play (and to load when first played).
  for (const el of doc.querySelectorAll('[data-template][data-name]')) rowTemplates.set(el.getAttribute('data-name') || '', el);
  for (const el of doc.querySelectorAll('script, audio, [data-template], [data-late]')) el.remove();
  const d = new Date();
  const today = `s${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  for (const el of doc.querySelectorAll('[data-until-day]')) {
    if (storedValue(PREF_PREFIX + el.getAttribute('data-until-day')) === today) el.remove();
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
  if (painted.length) watchLargestPaint();
}

// What the painted screen's fields hold now.
export function typedInPreview() {
  /** @type {[string, string][]} */
  const typed = [];
  for (const el of document.querySelectorAll('[data-preview] input')) {
    const field = /** @type {HTMLInputElement} */ (el);
    if (field.dataset.name && !field.closest('[data-preview-row]')) typed.push([field.dataset.name, field.value]);
  }
  return typed;
}

// Painted with the terms the page carries once it is parsed (before the modules that
// wait for its end run), else with the first language's text when it is here.
function paintFirst() {
  const carried = firstTerms[firstName];
  if (carried) {
    paintPreview(files.first, carried);
    return;
  }
  firstLanguageText.then(([, text]) => paintPreview(files.first, JSON.parse(text))).catch(() => {});
}
if (document.readyState === 'loading') document.addEventListener('readystatechange', paintFirst, { once: true });
else paintFirst();

// ---- Rows added on the painted screen -----------------------------------------------
// A field with a row template adds its text as a row of it to its list, at Enter or a
// press of the control that adds it, as the game will once it runs (its own row takes
// the place of this one): only a name the game keeps as typed and that is not there
// yet, in a list whose stored rows (the game's to show) there are none of. Anything
// else waits for the game's answer.

/** @param {string} name */
function paintedElement(name) {
  return /** @type {HTMLElement | null} */ (document.querySelector(`[data-preview] [data-name="${CSS.escape(name)}"]`));
}

// The game drops "=" and the spaces at the ends (PlayerName.cpp); a name it would
// change is left to it.
/** @param {string} name */
function keptAsTyped(name) {
  return name !== '' && name === name.trim() && !name.includes('=') && !/^\u200b|\u200b$/.test(name);
}

// ASCII letters without case, as the game compares names.
/** @param {string} a @param {string} b */
function sameName(a, b) {
  /** @param {string} s */
  const low = (s) => s.replace(/[A-Z]/g, (c) => c.toLowerCase());
  return a.length === b.length && low(a) === low(b);
}

/** @param {HTMLInputElement} field */
function addRow(field) {
  const template = rowTemplates.get(field.dataset.rowTemplate || '');
  const list = paintedElement(field.dataset.rowInto || '');
  if (!template || !list) return;
  const stored = list.dataset.rowsStored;
  if (stored && storedValue(PREF_PREFIX + stored)) return;
  const name = field.value;
  if (!keptAsTyped(name) || [...list.querySelectorAll('[data-row-text]')].some((el) => sameName(el.textContent || '', name))) return;
  const row = /** @type {HTMLElement} */ (document.importNode(template, true));
  row.removeAttribute('data-template');
  row.setAttribute('data-preview-row', '');
  // Its fields are the game's to fill once it runs.
  for (const el of row.querySelectorAll('input')) /** @type {HTMLInputElement} */ (el).readOnly = true;
  const text = row.querySelector('[data-row-text]');
  if (text) text.textContent = name;
  list.append(row);
  field.value = '';
  row.scrollIntoView({ block: 'nearest' });
}

// A control that leaves the focus in its field (Add beside the name field).
/** @param {Event} e */
function keepFocus(e) {
  const control = e.target instanceof Element ? e.target.closest('[data-keep-focus]') : null;
  if (control && inPreview(control) && document.activeElement instanceof HTMLInputElement && inPreview(document.activeElement)) e.preventDefault();
}
document.addEventListener('pointerdown', keepFocus, true);
document.addEventListener('mousedown', keepFocus, true);

// Presses and Enter on the painted screen wait for the game.
document.addEventListener('click', (e) => {
  if (!inPreview(e.target)) return;
  const control = /** @type {Element} */ (e.target).closest('[data-click]');
  if (control instanceof HTMLElement && control.dataset.name) {
    const row = control.closest('[data-preview-row]');
    const list = row && row.parentElement;
    previewPresses.push({
      name: control.dataset.name,
      kind: 'click',
      typed: typedInPreview(),
      ...(row && list instanceof HTMLElement && list.dataset.name && { row: { list: list.dataset.name, index: [...list.children].indexOf(row) } }),
    });
    // A panel shown until confirmed for the day has one answer: it goes at once.
    const panel = control.closest('[data-until-day]');
    if (panel instanceof HTMLElement) panel.hidden = true;
    const field = control.dataset.adds ? paintedElement(control.dataset.adds) : null;
    if (field instanceof HTMLInputElement) addRow(field);
  }
}, true);
document.addEventListener('keydown', (e) => {
  const el = e.target;
  if (e.key !== 'Enter' || e.isComposing || !(el instanceof HTMLInputElement) || !inPreview(el) || !el.dataset.name) return;
  e.preventDefault();
  previewPresses.push({ name: el.dataset.name, kind: 'submit', typed: typedInPreview() });
  if (el.dataset.rowTemplate) addRow(el);
}, true);
