// Notifications: the permission, asked at a tap inside its gesture, and the
// reminders, due times kept in localStorage and shown while the page is open.

import { queue } from './frames.js';
import { storageGet, storageSet } from './storage.js';

/**
 * A reminder kept in localStorage until it is shown; due in epoch milliseconds.
 * @typedef {{ id: number, title: string, body: string, due: number }} Reminder
 */

const REMINDER_KEY = 'tovalo.reminders';

// ---- The notification permission: asked at a tap, inside its gesture -----------------
// The warning's OK (a responsible evening, reminders of the next one) or the next card.
const PERMISSION_TAPS = new Set(['btnwarningok', 'clicknextButton']);
/** @type {((granted: boolean) => void)[]} */
let permissionWaiting = [];

/** @param {HTMLElement} el */
export function askPermissionAt(el) {
  if (!permissionWaiting.length || !el.dataset || !PERMISSION_TAPS.has(el.dataset.name || '')) return;
  const waiting = permissionWaiting;
  permissionWaiting = [];
  /** @param {boolean} granted */
  const answer = (granted) => waiting.forEach((a) => a(granted));
  try {
    Notification.requestPermission().then((p) => answer(p === 'granted'), () => answer(false));
  } catch (e) {
    answer(false);
  }
}

/** @param {number} token */
export function notifyPermission(token) {
  /** @param {boolean} granted */
  const answer = (granted) => queue(['permission', token, granted]);
  if (!('Notification' in window)) return answer(false);
  if (Notification.permission !== 'default') return answer(Notification.permission === 'granted');
  // Never by itself at load: the browser asks at the next tap that explains it.
  permissionWaiting.push(answer);
}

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
