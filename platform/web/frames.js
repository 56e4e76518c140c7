// The frame loop: the browser's animation frame drives the game, with the page
// events queued since the last frame; a timed wait or a tap that falls between
// frames gets a frame of its own.

import { fail } from './failure.js';

/**
 * What the page tells the game at its next frame (platform/web/Main.cpp reads it):
 * a control pressed, a field's text, its edit ended or submitted, its focus; a key
 * typed outside a field; the answer to a permission question, by its token.
 * @typedef {['click' | 'change' | 'submit' | 'focus' | 'blur', ObjectId, ''] | ['input', ObjectId, string] | ['key', 0, string] | ['permission', number, boolean]} PageEvent
 */
/** @import { ObjectId } from './view.js' */

// The game once it has started; stopped after a frame failed.
/** @type {TovaloGame | null} */
export let game = null;
export let stopped = false;
/** @type {PageEvent[]} */
let events = [];
/** @type {(() => void)[]} */
const afterFrame = [];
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

// What the page does after each frame of the game (the history follows its steps).
/** @param {() => void} fn */
export function onFrameDone(fn) {
  afterFrame.push(fn);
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
  for (const fn of afterFrame) fn();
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

// A tap gets its own frame as soon as its event is over, so what it changes is
// painted with the next frame rather than the one after.
let soonQueued = false;
export function soon() {
  if (soonQueued) return;
  soonQueued = true;
  setTimeout(() => {
    soonQueued = false;
    pump(performance.now());
  }, 0);
}

document.addEventListener('visibilitychange', () => {
  last = null;
});
