// window.tovaloHost: what the game asks of the browser. Exactly the calls of
// platform/web/PageCalls.h and Host.h's `apply`, whose batch holds the view's verbs
// (view.js applies them); `npm run lint` (web/tools/check-page-calls.mjs) holds this
// object to them.

import { preferredLanguages } from './first.js';
import { game, notifyPermission } from './frames.js';
import {
  fetchAbort, fetchPost, keepAwake, languageFiles, notifyRefusal, notifyRemoveDelivered, notifyRemovePending, notifySchedule,
  pageLanguage, prefsAppend, prefsDelete, prefsLoad, prefsWrite, setOrientation, storedLanguage, storeLanguage,
} from './services.js';
import { captureElementStart, captureResult, captureStart, cardsShared, cardsShowLink, download, shareFile } from './share.js';
import { apply, layoutTree, setVolume } from './view.js';

export const host = {
  // ---- Layouts and the view (its verbs come in the frame's batch: apply) ----------
  layoutTree,
  apply,
  // The night's recap: its picture, shared or downloaded (share.js).
  captureElementStart,
  shareFile,

  // ---- Preferences: 'i' integers and 's' texts apart -----------------------------
  prefsLoad,
  prefsWrite,
  prefsAppend,
  prefsDelete,

  // ---- Web -------------------------------------------------------------------------
  fetchPost,
  fetchAbort,

  // ---- Languages -----------------------------------------------------------------
  languageFiles,
  storedLanguage,
  storeLanguage,
  pageLanguage,
  preferredLanguages,

  // ---- Clock, randomness, links, log -------------------------------------------------
  now() {
    const d = new Date();
    return [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds(), d.getDay()];
  },
  randomSeed() {
    return crypto.getRandomValues(new Uint32Array(1))[0];
  },
  /** @param {string} url */
  openUrl(url) {
    window.open(url, '_blank', 'noopener,noreferrer');
  },
  /** @param {string} line */
  log(line) {
    console.log(`[tovalo] ${line}`);
  },
  /**
   * @param {string} name
   * @param {Record<string, string>} fields
   */
  analyticsEvent(name, fields) {
    console.info('[tovalo] event', name, fields);
  },

  // ---- Notifications ---------------------------------------------------------------
  notifyPermission,
  notifySchedule,
  notifyRefusal,
  notifyRemovePending,
  notifyRemoveDelivered,

  // ---- Capture, files, display -------------------------------------------------------
  captureStart,
  captureResult,
  download,
  setOrientation,
  setVolume,
  keepAwake,

  // ---- The group's own cards: their link and its QR code --------------------------------
  cardsShowLink,
  cardsShared,
};
// For the bench: the game's memory, which only ever grows.
/** @type {typeof host & { wasmMemoryBytes?: () => number }} */ (host).wasmMemoryBytes = () => (game && game.HEAP8 ? game.HEAP8.buffer.byteLength : 0);
