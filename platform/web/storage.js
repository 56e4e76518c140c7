// localStorage, and the preferences kept in it: 'i' integers and 's' texts apart. A
// storage that throws is logged once; the game plays on from memory.

export const PREF_PREFIX = 'tovalo.pref.';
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

// ---- Preferences ------------------------------------------------------------------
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

/** @param {string} key */
export function prefsDelete(key) {
  storageRemove(PREF_PREFIX + key);
}
