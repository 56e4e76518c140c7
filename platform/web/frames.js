// The frames, the page's half of PageBridge.cpp: the browser's animation frame drives
// the game, with the page events (presses, the fields' edits, keys, the browser's Back)
// queued since the last frame; a timed wait, a tap or a key that falls between frames
// gets a frame of its own.

import { inPreview } from './first.js';
import { buttons, fail, idOfControl, inputs } from './view.js';

/**
 * What the page tells the game at its next frame (platform/web/Main.cpp reads it):
 * a control pressed, a field's text, its edit ended or submitted, its focus; a key
 * typed outside a field; the answer to a permission question, by its token. A press
 * and an Enter carry the seconds from the last frame to the moment they happened: the
 * game starts what they set going then (a card hidden for half a second from the tap).
 * @typedef {['click' | 'submit', ObjectId, '', number] | ['click' | 'change' | 'submit' | 'focus' | 'blur', ObjectId, ''] | ['input', ObjectId, string] | ['key', 0, string] | ['permission', number, boolean]} PageEvent
 */
/** @import { ObjectId } from './view.js' */

// The game once it has started; stopped after a frame failed.
/** @type {TovaloGame | null} */
export let game = null;
export let stopped = false;
/** @type {PageEvent[]} */
let events = [];
/** @type {number | null} */
let last = null;

/** @param {TovaloGame} started */
export function setGame(started) {
  game = started;
}

// Heard by the game at its next frame.
/** @param {PageEvent} event */
export function queue(event) {
  events.push(event);
}

// Seconds from the last frame to an event's timestamp (the clock of the frames).
/** @param {number} timeStamp */
export function sinceLastFrame(timeStamp) {
  return last === null ? 0 : (timeStamp - last) / 1000;
}

/** @param {number} t */
export function pump(t) {
  if (stopped || !game) return;
  // A hidden tab or a long pause is not game time: at most a quarter second a frame.
  const dt = last === null ? 0 : Math.min(Math.max(t - last, 0) / 1000, 0.25);
  last = t;
  try {
    // The frame's events go over with it, as one text.
    const batch = events;
    events = [];
    game.frame(dt, batch.length ? JSON.stringify(batch) : '');
  } catch (e) {
    stopped = true;
    fail(e && e.message ? e.message : e);
    return;
  }
  syncHistory();
  armWake();
}

// A wait falls due between frames: a frame of its own at that moment, so what it
// changes is painted with the next frame rather than the one after.
let wakeTimer = 0;
function armWake() {
  clearTimeout(wakeTimer);
  wakeTimer = 0;
  if (!game) return;
  const seconds = game.nextWake();
  if (seconds < 0 || seconds > 60 || document.hidden) return;
  wakeTimer = setTimeout(() => {
    wakeTimer = 0;
    if (!document.hidden) pump(performance.now());
  }, seconds * 1000 + 1);
}

/** @param {number} t */
export function tick(t) {
  pump(t);
  if (!stopped) requestAnimationFrame(tick);
}

// A press by key or by the page (Back), or a field's change, gets its own frame as soon
// as its event is over, so what it changes is painted with the next frame rather than
// the one after; a tap's release is answered in its own task (answerNow).
let soonTimer = 0;
export function soon() {
  if (soonTimer) return;
  soonTimer = setTimeout(() => {
    soonTimer = 0;
    pump(performance.now());
  }, 0);
}

// What is queued, answered in the event's own task.
function answerNow() {
  clearTimeout(soonTimer);
  soonTimer = 0;
  pump(performance.now());
}

document.addEventListener('visibilitychange', () => {
  last = null;
});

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

// ---- Presses, queued for the next frame --------------------------------------------
/**
 * The control of set that target is or is inside.
 * @param {EventTarget | null} target
 * @param {WeakSet<Element>} set
 */
function controlOf(target, set) {
  for (let el = /** @type {HTMLElement | null} */ (target); el && el !== document.body; el = el.parentElement) {
    if (set.has(el)) return el;
  }
  return null;
}

// A press is one pointer sequence on one control, taken at the release. The
// browser's own click that follows belongs to the same sequence, wherever it
// lands: an overlay that closed at the release leaves it to the control below,
// which must not take it as a second press. Keys that press a button arrive as
// a click of their own (detail 0) and are taken.
/** @type {HTMLElement | null} */
let pressed = null;
let releasedAt = -Infinity;
// A touch answered at its release, until its touchend.
let answeredTouch = false;

/**
 * @param {HTMLElement | null} el
 * @param {number} [timeStamp] the event's, when a person pressed it just now
 */
export function press(el, timeStamp) {
  if (!el || /** @type {HTMLButtonElement} */ (el).disabled) return;
  askPermissionAt(el);
  queue(timeStamp === undefined ? ['click', idOfControl(el), ''] : ['click', idOfControl(el), '', sinceLastFrame(timeStamp)]);
  soon();
}

/**
 * @param {HTMLElement | null} el
 * @param {PointerEvent | MouseEvent} e
 */
function keepsFocus(el, e) {
  if (el && el.hasAttribute('data-keep-focus') && document.activeElement && inputs.has(document.activeElement)) e.preventDefault();
}

document.addEventListener('pointerdown', (e) => {
  if (!e.isPrimary) return;
  answeredTouch = false;
  pressed = controlOf(e.target, buttons);
  // A control that leaves the focus where it is (Add beside the name field).
  keepsFocus(pressed, e);
});
document.addEventListener('mousedown', (e) => keepsFocus(controlOf(e.target, buttons), e));
document.addEventListener('pointercancel', () => {
  pressed = null;
});
document.addEventListener('pointerup', (e) => {
  if (!e.isPrimary) return;
  const el = controlOf(e.target, buttons);
  releasedAt = e.timeStamp;
  if (el && el === pressed) {
    press(el, e.timeStamp);
    // Answered now, not after the browser's own tap has run: painted with the next frame.
    answerNow();
    answeredTouch = e.pointerType === 'touch';
  }
  pressed = null;
});
// A touch answered at its release ends there. The browser's tap would follow it with
// mouse events and a click of its own, after the answer: they would hold up the frame
// that paints it, and take the focus from a field the answer focused, or give it to
// one the answer uncovered under the finger (and a phone's keyboard with it).
document.addEventListener('touchend', (e) => {
  if (!answeredTouch) return;
  answeredTouch = false;
  if (!e.cancelable) return;
  e.preventDefault();
  // No click follows to be dropped.
  releasedAt = -Infinity;
}, { passive: false });
document.addEventListener('click', (e) => {
  if (e.detail !== 0 && e.timeStamp - releasedAt < 1000) {
    // The click of a sequence already answered at its release (its default, a
    // label focusing its field, still happens).
    releasedAt = -Infinity;
    return;
  }
  press(controlOf(e.target, buttons), e.timeStamp);
});

// ---- The fields' events and the keys typed outside them ------------------------------
// Their targets are elements, and a field the view marked has an id.
document.addEventListener('input', (e) => {
  const el = /** @type {HTMLInputElement} */ (e.target);
  if (inputs.has(el)) queue(['input', idOfControl(el), el.value]);
});
document.addEventListener('change', (e) => {
  const el = /** @type {Element} */ (e.target);
  if (inputs.has(el)) {
    queue(['change', idOfControl(el), '']);
    soon();
  }
});
document.addEventListener('focusin', (e) => {
  const el = /** @type {Element} */ (e.target);
  if (inputs.has(el)) queue(['focus', idOfControl(el), '']);
});
document.addEventListener('focusout', (e) => {
  const el = /** @type {Element} */ (e.target);
  if (inputs.has(el)) queue(['blur', idOfControl(el), '']);
});
document.addEventListener('keydown', (e) => {
  const el = /** @type {HTMLInputElement} */ (e.target);
  // Keys typed into a field are the field's, not the game's.
  if (e.key && e.key.length === 1 && !inputs.has(el) && !inPreview(el)) queue(['key', 0, e.key]);
  if (e.key === 'Enter' && inputs.has(el) && !e.isComposing) {
    e.preventDefault();
    queue(['input', idOfControl(el), el.value]);
    queue(['submit', idOfControl(el), '', sinceLastFrame(e.timeStamp)]);
    // A field whose edit ends on change gives the focus up, so the change event
    // ends the edit; the name field keeps it for the next name.
    if (el.hasAttribute('data-change')) el.blur();
  }
});

// ---- The browser's Back: one step back inside the game ------------------------------
// While Back has something to do here (a screen past the roster, a panel or popup
// open), one history entry of the game's own sits above the page's. Back pops it
// and presses the control that steps back; Forward onto a step already taken is
// undone, so it never brings back a screen that is gone.
/** @param {string} name */
function shownByName(name) {
  const el = /** @type {HTMLElement | null} */ (document.querySelector(`[data-name="${name}"]`));
  return el && el.isConnected && !el.hidden ? el : null;
}

// The control Back presses now; '' to stay put (the cards are on their way); null
// when Back may leave the page.
function backControl() {
  switch (document.body.dataset.screen) {
    case 'Player':
      if (shownByName('objownshared')) return 'btnownsharedno';
      if (shownByName('objowncards')) return 'btnownback';
      if (shownByName('objflags')) return 'btnlanguage';
      if (shownByName('objandroidratepopup')) return 'btnratepopupno';
      return null;
    case 'Level':
      return shownByName('objwaitloading') ? '' : 'btnback';
    case 'Gameover':
      if (shownByName('objrecap')) return 'btnrecapclose';
      return 'btngoback';
    case 'Gameplay': {
      if (shownByName('objconfirm')) return 'btnconfirmno';
      if (shownByName('objreportconfirm')) return 'btnreportcancel';
      if (shownByName('duelCanvas')) return 'btncloseduel';
      if (shownByName('moremodeScreen')) return 'btnmoreback';
      const bar = document.querySelector('[data-name="animbot"]');
      if (bar && bar.classList.contains('state-open')) return 'btnbot';
      return 'btnbacklevel';
    }
    default:
      return null;
  }
}

let stepHeld = false;
let stepsDropped = 0;
function syncHistory() {
  const want = backControl() !== null;
  if (want && !stepHeld) {
    history.pushState({ tovalo: 'step' }, '');
    stepHeld = true;
  } else if (!want && stepHeld && stepsDropped === 0) {
    stepHeld = false;
    stepsDropped += 1;
    history.back();
  }
}
window.addEventListener('popstate', (e) => {
  if (stepsDropped > 0) {
    stepsDropped -= 1;
    return;
  }
  if (e.state && e.state.tovalo === 'step') {
    // Forward: onto a step the game has already taken back.
    stepHeld = true;
    syncHistory();
    return;
  }
  stepHeld = false;
  const name = backControl();
  const el = name ? shownByName(name) || /** @type {HTMLElement | null} */ (document.querySelector(`[data-name="${name}"]`)) : null;
  if (el) press(el);
  else syncHistory();
});
