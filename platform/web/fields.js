// The fields' events and the keys typed outside them, queued for the next frame.
// The events' targets are elements, and a field the view marked has an id.

import { queue, soon } from './frames.js';
import { inPreview } from './preview.js';
import { idOfControl, inputs } from './view.js';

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
    queue(['submit', idOfControl(el), '']);
    // A field whose edit ends on change gives the focus up, so the change event
    // ends the edit; the name field keeps it for the next name.
    if (el.hasAttribute('data-change')) el.blur();
  }
});
