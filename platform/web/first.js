// The page's first module: index.html runs it the moment it arrives, before the
// others, and they import this same one. The build's files, the screens' layouts,
// and the text of the language the game starts in, asked for at once: asked for by
// main.js, it waited for every other module first (Fast 3G: a round trip, 0.6 s).
// Nothing here may import: it would wait for what it imports.

export const LANGUAGE_KEY = 'tovalo.language';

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

// The language the game will pick at its start (WebLocalization does the same):
// the one chosen here before, else the browser's first that the app has, else English.
export function firstLanguage() {
  let stored = null;
  try {
    stored = window.localStorage.getItem(LANGUAGE_KEY);
  } catch {
    // a storage that throws is the services' to report; the browser's languages choose
  }
  if (stored && files.languages[stored]) return stored;
  for (const tag of preferredLanguages()) {
    const name = files.browser[String(tag).split('-')[0].toLowerCase()];
    if (name && files.languages[name]) return name;
  }
  return files.languages.English ? 'English' : Object.keys(files.languages)[0];
}

// [name, text] of the first language, English in its place when it cannot be had.
/** @type {Promise<[string, string]>} */
export const firstLanguageText = (async () => {
  const name = firstLanguage();
  try {
    return [name, await fetchText(files.languages[name])];
  } catch (e) {
    if (name === 'English' || !files.languages.English) throw e;
    return ['English', await fetchText(files.languages.English)];
  }
})();
// Its failure is the start's to report, whenever the start gets to it.
firstLanguageText.catch(() => {});
