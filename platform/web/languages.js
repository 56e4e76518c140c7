// The languages: the one the game starts in is fetched with the layouts, the others
// in idle time after the start, each handed to the game as it arrives.

import { files, fetchText } from './files.js';
import { game, stopped } from './frames.js';
import { storageGet, storageSet } from './storage.js';

const LANGUAGE_KEY = 'tovalo.language';
// Each language's file by name; '' while it is on its way.
/** @type {Record<string, string>} */
export const languageTexts = {};

export function languageFiles() {
  return languageTexts;
}

export function storedLanguage() {
  return storageGet(LANGUAGE_KEY) || '';
}

/** @param {string} name */
export function storeLanguage(name) {
  storageSet(LANGUAGE_KEY, name);
}

/** @param {string} code */
export function pageLanguage(code) {
  document.documentElement.lang = code;
}

export function preferredLanguages() {
  return navigator.languages && navigator.languages.length ? [...navigator.languages] : [navigator.language || 'en'];
}

// The language the game will pick at its start (WebLocalization does the same):
// the one chosen here before, else the browser's first that the app has, else English.
export function firstLanguage() {
  const stored = storageGet(LANGUAGE_KEY);
  if (stored && files.languages[stored]) return stored;
  for (const tag of preferredLanguages()) {
    const name = files.browser[String(tag).split('-')[0].toLowerCase()];
    if (name && files.languages[name]) return name;
  }
  return files.languages.English ? 'English' : Object.keys(files.languages)[0];
}

// The picker offers each language once it is here (the list grows while open).
export function loadOtherLanguages() {
  for (const [name, path] of Object.entries(files.languages)) {
    if (name in languageTexts) continue;
    languageTexts[name] = '';
    fetchText(path).then((text) => {
      languageTexts[name] = text;
      if (game && !stopped) game.addLanguage(name, text);
    }, (e) => console.warn(`[tovalo] ${name} could not be loaded:`, e));
  }
}
