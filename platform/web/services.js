// The services, the page's half of WebServices.cpp: loading scripts, localStorage and
// the preferences, the game's web posts, the languages after the first (first.js has
// that one), the reminders and the display.

import { fetchText, files, LANGUAGE_KEY, PREF_PREFIX } from './first.js';
import { game, stopped } from './frames.js';

/**
 * A reminder kept in localStorage until it is shown; due in epoch milliseconds.
 * @typedef {{ id: number, title: string, body: string, due: number }} Reminder
 */

const REMINDER_KEY = 'tovalo.reminders';

/** @param {string} src */
export function loadScript(src) {
  return new Promise((resolve, reject) => {
    const s = document.createElement('script');
    s.src = src;
    s.onload = resolve;
    s.onerror = () => reject(new Error(`cannot load ${src}`));
    document.head.append(s);
  });
}

// ---- Storage: a storage that throws is logged once; the game plays on from memory ---
let storageWarned = false;

/** @param {{ name?: string } | null | undefined} e what the storage threw (a DOMException) */
function warnStorage(e) {
  if (storageWarned) return;
  storageWarned = true;
  console.warn('[tovalo] storage unavailable, playing on from memory:', e && e.name ? e.name : e);
}

/** @param {string} key */
export function storageGet(key) {
  try {
    return window.localStorage.getItem(key);
  } catch (e) {
    warnStorage(e);
    return null;
  }
}

/**
 * @param {string} key
 * @param {string} value
 */
export function storageSet(key, value) {
  try {
    window.localStorage.setItem(key, value);
    return true;
  } catch (e) {
    warnStorage(e);
    return false;
  }
}

/** @param {string} key */
function storageRemove(key) {
  try {
    window.localStorage.removeItem(key);
  } catch (e) {
    warnStorage(e);
  }
}

// ---- Preferences: 'i' integers and 's' texts apart -----------------------------
export function prefsLoad() {
  /** @type {([string, 'i', number] | [string, 's', string])[]} */
  const out = [];
  try {
    const store = window.localStorage;
    for (let i = 0; i < store.length; ++i) {
      const key = store.key(i);
      if (!key || !key.startsWith(PREF_PREFIX)) continue;
      const value = store.getItem(key);
      if (value === null || value.length === 0) continue;
      const name = key.slice(PREF_PREFIX.length);
      if (value[0] === 'i') {
        const n = Number(value.slice(1));
        if (Number.isInteger(n)) out.push([name, 'i', n]);
      } else if (value[0] === 's') {
        out.push([name, 's', value.slice(1)]);
      }
    }
  } catch (e) {
    warnStorage(e);
  }
  return out;
}

/**
 * @param {string} key
 * @param {'i' | 's'} type
 * @param {string} value
 */
export function prefsWrite(key, type, value) {
  return storageSet(PREF_PREFIX + key, type + value);
}

// A stored text that takes a suffix: only the suffix crosses from the game. False when
// there is no such text here (the game then writes it whole) or the storage refused it.
/**
 * @param {string} key
 * @param {string} suffix
 */
export function prefsAppend(key, suffix) {
  const stored = storageGet(PREF_PREFIX + key);
  return stored !== null && stored[0] === 's' && storageSet(PREF_PREFIX + key, stored + suffix);
}

/** @param {string} key */
export function prefsDelete(key) {
  storageRemove(PREF_PREFIX + key);
}

// ---- Web answers, read up to a limit ----------------------------------------------
/** @type {Map<number, AbortController>} */
const transfers = new Map(); // id -> AbortController of a fetch under way

// All a stream's bytes; null once more than limit come (the read is cancelled).
/**
 * @param {ReadableStreamDefaultReader<Uint8Array<ArrayBuffer>>} reader
 * @param {number} limit
 * @returns {Promise<Uint8Array<ArrayBuffer> | null>}
 */
export async function readUpTo(reader, limit) {
  const chunks = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.byteLength;
    if (total > limit) {
      reader.cancel().catch(() => {});
      return null;
    }
    chunks.push(value);
  }
  const all = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    all.set(c, at);
    at += c.byteLength;
  }
  return all;
}

// The body as UTF-8 text; null once it passes limit bytes (the read is cancelled).
/**
 * @param {Response} r
 * @param {number} limit
 * @returns {Promise<string | null>}
 */
async function readText(r, limit) {
  if (!r.body || typeof r.body.getReader !== 'function') {
    const text = await r.text();
    return new TextEncoder().encode(text).length > limit ? null : text;
  }
  const bytes = await readUpTo(r.body.getReader(), limit);
  return bytes && new TextDecoder().decode(bytes);
}

// An answer longer than limit bytes is refused as soon as that shows: by its
// Content-Length, else while it is read.
/**
 * @param {number} id
 * @param {string} url
 * @param {string} body the form, encoded
 * @param {number} limit bytes
 */
export function fetchPost(id, url, body, limit) {
  const control = new AbortController();
  transfers.set(id, control);
  /** @type {(ok: boolean, status: number, text: string, error: string) => void} */
  const finish = (ok, status, text, error) => {
    if (transfers.delete(id) && game) game.webDone(id, ok, status, text, error);
  };
  /** @param {Response} r */
  const tooLarge = (r) => {
    control.abort();
    finish(false, r.status, '', `the answer is larger than ${limit} bytes`);
  };
  fetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body,
    credentials: 'same-origin',
    signal: control.signal,
  })
    .then(async (r) => {
      if (Number(r.headers.get('Content-Length')) > limit) return tooLarge(r);
      const text = await readText(r, limit);
      if (text === null) return tooLarge(r);
      const ok = r.status < 400;
      return finish(ok, r.status, text, ok ? '' : `HTTP ${r.status} ${r.statusText}`.trim());
    })
    .catch((e) => finish(false, 0, '', String((e && e.message) || e)));
}

// The game gave the transfer up.
/** @param {number} id */
export function fetchAbort(id) {
  const control = transfers.get(id);
  transfers.delete(id);
  if (control) control.abort();
}

// ---- Languages: the others in idle time after the start ----------------------------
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

// ---- Notifications -----------------------------------------------------------------
// Why a reminder cannot show; '' when it can.
export function notifyRefusal() {
  if (!('Notification' in window)) return 'this browser has no notifications';
  if (Notification.permission !== 'granted') return `notifications are ${Notification.permission === 'denied' ? 'blocked' : 'not allowed yet'} in this browser`;
  return '';
}

// ---- Reminders: due times in localStorage, shown while the page is open -------------
/** @type {Map<number, Notification>} */
const delivered = new Map();
let reminderTimer = 0;

/** @returns {Reminder[]} */
function reminders() {
  try {
    const list = JSON.parse(storageGet(REMINDER_KEY) || '[]');
    return Array.isArray(list) ? list.filter((r) => r && Number.isFinite(r.due)) : [];
  } catch (e) {
    return [];
  }
}

/** @param {Reminder[]} list */
function saveReminders(list) {
  storageSet(REMINDER_KEY, JSON.stringify(list));
}

/** @param {(reg: ServiceWorkerRegistration | null | undefined) => void} fn */
function withRegistration(fn) {
  if (navigator.serviceWorker && navigator.serviceWorker.getRegistration) {
    navigator.serviceWorker.getRegistration().then(fn, () => fn(null));
  } else {
    fn(null);
  }
}

/** @param {Reminder} r */
function show(r) {
  if (!('Notification' in window) || Notification.permission !== 'granted') return;
  withRegistration((reg) => {
    const options = { body: r.body, tag: `tovalo-${r.id}` };
    if (reg && reg.showNotification) {
      reg.showNotification(r.title, options).catch(() => {});
    } else {
      try {
        delivered.set(r.id, new Notification(r.title, options));
      } catch (e) {
        // some browsers allow notifications only from a service worker
      }
    }
  });
}

export function armReminders() {
  clearTimeout(reminderTimer);
  const now = Date.now();
  const list = reminders();
  const due = list.filter((r) => r.due <= now);
  if (due.length) {
    due.forEach(show);
    saveReminders(list.filter((r) => r.due > now));
  }
  const next = list.filter((r) => r.due > now).reduce((m, r) => Math.min(m, r.due), Infinity);
  if (next !== Infinity) reminderTimer = setTimeout(armReminders, Math.min(next - now + 50, 2 ** 31 - 1));
}

/**
 * @param {number} id
 * @param {string} title
 * @param {string} body
 * @param {number} delaySeconds
 */
export function notifySchedule(id, title, body, delaySeconds) {
  const list = reminders().filter((r) => r.id !== id);
  list.push({ id, title, body, due: Date.now() + delaySeconds * 1000 });
  saveReminders(list);
  armReminders();
}

/** @param {number} id */
export function notifyRemovePending(id) {
  saveReminders(reminders().filter((r) => r.id !== id));
  armReminders();
}

/** @param {number} id */
export function notifyRemoveDelivered(id) {
  withRegistration((reg) => {
    if (!reg) return;
    reg.getNotifications({ tag: `tovalo-${id}` }).then((list) => list.forEach((n) => n.close()), () => {});
  });
  const shown = delivered.get(id);
  if (shown) shown.close();
  delivered.delete(id);
}

// Back in sight: what fell due meanwhile shows now.
document.addEventListener('visibilitychange', () => {
  if (!document.hidden) armReminders();
});

// ---- Orientation: turn the page where the browser will not lock it ----------------
let wantLandscape = false;
function turn() {
  const b = document.body;
  const portraitViewport = window.innerHeight > window.innerWidth;
  const turned = wantLandscape && portraitViewport;
  b.dataset.turned = String(turned);
  if (turned) {
    b.style.position = 'fixed';
    b.style.top = '0';
    b.style.left = '0';
    b.style.margin = '0';
    b.style.width = `${window.innerHeight}px`;
    b.style.height = `${window.innerWidth}px`;
    b.style.transformOrigin = 'top left';
    b.style.transform = `translateX(${window.innerWidth}px) rotate(90deg)`;
  } else {
    for (const p of /** @type {const} */ (['position', 'top', 'left', 'margin', 'width', 'height', 'transformOrigin', 'transform'])) b.style[p] = '';
  }
}
window.addEventListener('resize', turn);

/** @param {'portrait' | 'landscape-left'} orientation */
export function setOrientation(orientation) {
  document.body.dataset.orientation = orientation;
  wantLandscape = orientation !== 'portrait';
  const lock = screen.orientation && screen.orientation.lock;
  if (lock) {
    lock.call(screen.orientation, wantLandscape ? 'landscape-primary' : 'portrait-primary').then(turn, turn);
  }
  turn();
}

// Whether the screen shown asks to stay on (its layout's data-keep-awake): the
// page's wake lock (web/look.js) follows this attribute.
/** @param {boolean} on */
export function keepAwake(on) {
  document.body.toggleAttribute('data-keep-awake', on);
}
