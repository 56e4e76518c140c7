// Presses of the game's controls, queued for the next frame.
// A press is one pointer sequence on one control, taken at the release. The
// browser's own click that follows belongs to the same sequence, wherever it
// lands: an overlay that closed at the release leaves it to the control below,
// which must not take it as a second press. Keys that press a button arrive as
// a click of their own (detail 0) and are taken.

import { queue, soon } from './frames.js';
import { askPermissionAt } from './notifications.js';
import { buttons, idOfControl, inputs } from './view.js';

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

/** @type {HTMLElement | null} */
let pressed = null;
let releasedAt = -Infinity;

/** @param {HTMLElement | null} el */
export function press(el) {
  if (!el || /** @type {HTMLButtonElement} */ (el).disabled) return;
  askPermissionAt(el);
  queue(['click', idOfControl(el), '']);
  soon();
}

document.addEventListener('pointerdown', (e) => {
  if (!e.isPrimary) return;
  pressed = controlOf(e.target, buttons);
  // A control that leaves the focus where it is (Add beside the name field).
  if (pressed && pressed.hasAttribute('data-keep-focus') && document.activeElement && inputs.has(document.activeElement)) e.preventDefault();
});
document.addEventListener('mousedown', (e) => {
  const el = controlOf(e.target, buttons);
  if (el && el.hasAttribute('data-keep-focus') && document.activeElement && inputs.has(document.activeElement)) e.preventDefault();
});
document.addEventListener('pointercancel', () => {
  pressed = null;
});
document.addEventListener('pointerup', (e) => {
  if (!e.isPrimary) return;
  const el = controlOf(e.target, buttons);
  releasedAt = e.timeStamp;
  if (el && el === pressed) press(el);
  pressed = null;
});
document.addEventListener('click', (e) => {
  if (e.detail !== 0 && e.timeStamp - releasedAt < 1000) {
    // The click of a sequence already answered at its release (its default, a
    // label focusing its field, still happens).
    releasedAt = -Infinity;
    return;
  }
  press(controlOf(e.target, buttons));
});
