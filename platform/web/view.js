// The view, the page's half of DomView.cpp: the screens' layouts parsed into the tree
// the game reads, the element that stands for each game object on the page and the
// verbs that change them, which come from the game in one batch a frame (`apply`).
// Every text the game, a player or the service supplies goes on the page as text
// nodes, never parsed as markup.

/**
 * An element of a layout as the game reads it: tag, attributes, own text, its key
 * among the pristine elements (what `create` and `bind` name), its children.
 * @typedef {{ tag: string, attrs: [string, string][], text: string, key: number, children: LayoutNode[] }} LayoutNode
 */
/**
 * A game object's id on the page: the game's id as a double (exact to 2^53); 0 is none.
 * @typedef {number} ObjectId
 */

import { endPreview, layoutsInPage, richText } from './first.js';

// ---- Failure: a message instead of a blank page ----------------------------
/** @param {unknown} why */
export function fail(why) {
  for (const el of endPreview()) el.remove();
  const box = document.getElementById('boot') || document.body.appendChild(document.createElement('div'));
  box.id = 'boot';
  box.hidden = false;
  box.setAttribute('role', 'alert');
  box.className = 'boot-failed';
  box.replaceChildren();
  const title = document.createElement('p');
  title.textContent = 'Tovalo could not start.';
  const detail = document.createElement('p');
  detail.textContent = String(why);
  const hint = document.createElement('p');
  hint.textContent = 'Reload the page to try again. Tovalo needs a current browser with WebAssembly and JavaScript turned on.';
  box.append(title, detail, hint);
  document.body.dataset.failed = 'true';
  console.warn('[tovalo] start failed:', why);
}

// ---- Layouts (their texts are in the page: first.js) ------------------------------
/** @type {Record<string, LayoutNode>} */
const parsed = {};
/** @type {HTMLElement[]} */
export const pristine = [];

const SKIPPED = new Set(['script', 'style', 'link', 'meta', 'title', 'template']);

/**
 * @param {HTMLElement} el
 * @returns {LayoutNode}
 */
function describe(el) {
  const key = pristine.length;
  pristine.push(el);
  el.setAttribute('data-tv-key', String(key));
  let text = '';
  /** @type {LayoutNode[]} */
  const children = [];
  for (const node of el.childNodes) {
    if (node.nodeType === Node.TEXT_NODE) text += /** @type {Text} */ (node).data;
    else if (node.nodeType === Node.ELEMENT_NODE && !SKIPPED.has(/** @type {HTMLElement} */ (node).localName)) children.push(describe(/** @type {HTMLElement} */ (node)));
  }
  /** @type {[string, string][]} */
  const attrs = [];
  for (const a of el.attributes) if (a.name !== 'data-tv-key') attrs.push([a.name, a.value]);
  return { tag: el.localName, attrs, text, key, children };
}

/**
 * @param {string} name the screen's
 * @returns {LayoutNode | null}
 */
export function layoutTree(name) {
  if (parsed[name]) return parsed[name];
  const html = layoutsInPage[name];
  if (html === undefined) return null;
  const doc = new DOMParser().parseFromString(html, 'text/html');
  for (const s of doc.querySelectorAll('script')) s.remove();
  parsed[name] = describe(doc.body);
  return parsed[name];
}

// ---- The view ---------------------------------------------------------------------
// The view's mirror: the element that stands for each game object on the page.
/** @type {Map<ObjectId, HTMLElement>} */
export const elements = new Map();
/** @type {WeakMap<Element, ObjectId>} */
const idOf = new WeakMap();
/** @type {WeakSet<Element>} */
export const buttons = new WeakSet();
/** @type {WeakSet<Element>} */
export const inputs = new WeakSet();
let volume = 1;

/**
 * @param {ObjectId} id
 * @param {HTMLElement} el
 */
function register(id, el) {
  elements.set(id, el);
  idOf.set(el, id);
}

// The game's id of a control; 0, which names no object, for an element the view
// never registered (Back may find one by its name alone).
/** @param {Element} el */
export function idOfControl(el) {
  return idOf.get(el) || 0;
}

/** @param {string} name */
function screen(name) {
  document.body.dataset.screen = name;
}

/**
 * @param {ObjectId} id
 * @param {number} key the layout element it copies
 * @param {ObjectId} parentId 0: the page's body
 * @param {ObjectId} beforeId 0: after its siblings
 * @param {boolean} copy a copy of a template, shown as any other object
 */
function create(id, key, parentId, beforeId, copy) {
  const el = document.importNode(pristine[key], true);
  if (copy) el.removeAttribute('data-template');
  // Sounds load when first played, not with the screen.
  for (const a of [el, ...el.querySelectorAll('audio')]) if (a.localName === 'audio') /** @type {HTMLAudioElement} */ (a).preload = 'none';
  register(id, el);
  const parent = parentId ? elements.get(parentId) : document.body;
  if (!parent) return;
  const before = beforeId ? elements.get(beforeId) : null;
  if (before && before.parentNode === parent) parent.insertBefore(el, before);
  else if (!parentId) parent.insertBefore(el, document.getElementById('boot-end'));
  else parent.append(el);
}

/**
 * @param {ObjectId} rootId
 * @param {ObjectId} id
 * @param {number} key
 */
function bind(rootId, id, key) {
  const root = elements.get(rootId);
  const el = /** @type {HTMLElement | null | undefined} */ (root && root.querySelector(`[data-tv-key="${key}"]`));
  if (!el) return false;
  register(id, el);
  return true;
}

/** @param {ObjectId} id */
function destroy(id) {
  const el = elements.get(id);
  if (el) el.remove();
  elements.delete(id);
}

/**
 * @param {ObjectId} id
 * @param {boolean} isButton
 * @param {boolean} isInput
 */
function markControl(id, isButton, isInput) {
  const el = elements.get(id);
  if (!el) return;
  if (isButton) buttons.add(el);
  if (isInput) inputs.add(el);
}

/**
 * @param {ObjectId} id
 * @param {boolean} hidden
 */
function setHidden(id, hidden) {
  const el = elements.get(id);
  if (el && el.hidden !== hidden) el.hidden = hidden;
}

/**
 * @param {ObjectId} id
 * @param {string} text rich text
 */
function setText(id, text) {
  const el = elements.get(id);
  if (!el) return;
  if (el.firstElementChild === null || el.querySelector('[data-tv-key]') === null) {
    el.replaceChildren(richText(text));
    return;
  }
  // Objects inside the label keep their elements; only its own text changes.
  for (const node of [...el.childNodes]) if (node.nodeType === Node.TEXT_NODE) node.remove();
  el.prepend(richText(text));
}

/**
 * @param {ObjectId} id
 * @param {string} text
 */
function setValue(id, text) {
  const el = /** @type {HTMLInputElement | undefined} */ (elements.get(id));
  if (el && el.value !== text) el.value = text;
}

/**
 * @param {ObjectId} id
 * @param {boolean} disabled
 */
function setDisabled(id, disabled) {
  const el = elements.get(id);
  if (!el) return;
  if ('disabled' in el) el.disabled = disabled;
  else el.setAttribute('aria-disabled', String(disabled));
}

/**
 * @param {ObjectId} id
 * @param {string} name
 * @param {string} value
 */
function setAttr(id, name, value) {
  const el = elements.get(id);
  if (el) el.setAttribute(name, value);
}

/**
 * @param {ObjectId} id
 * @param {boolean} on
 */
function focus(id, on) {
  const el = elements.get(id);
  if (!el) return;
  if (on) el.focus({ preventScroll: true });
  else if (document.activeElement === el) el.blur();
}

/**
 * @param {ObjectId} id
 * @param {string} css
 */
function setColor(id, css) {
  const el = elements.get(id);
  if (el) el.style.backgroundColor = css;
}

/**
 * @param {ObjectId} id
 * @param {string} src '' for none
 */
function setPicture(id, src) {
  const el = elements.get(id);
  if (!el) return;
  if (el.localName === 'img') {
    if (src) /** @type {HTMLImageElement} */ (el).src = src;
    else el.removeAttribute('src');
  } else {
    el.style.backgroundImage = src ? `url(${JSON.stringify(src)})` : '';
  }
}

/**
 * @param {ObjectId} id
 * @param {string} name
 * @param {boolean} value
 */
function animBool(id, name, value) {
  const el = elements.get(id);
  if (el) el.classList.toggle(`anim-${name}`, value);
}

/**
 * @param {ObjectId} id
 * @param {string} name
 */
function animTrigger(id, name) {
  const el = elements.get(id);
  if (!el) return;
  const cls = `trigger-${name}`;
  if (el.classList.contains(cls)) {
    el.classList.remove(cls);
    void el.offsetWidth; // restarts the animation
  }
  el.classList.add(cls);
  if (!el.dataset.tvTriggers) {
    el.dataset.tvTriggers = '1';
    el.addEventListener('animationend', (e) => {
      if (e.target !== el) return;
      for (const c of [...el.classList]) if (c.startsWith('trigger-')) el.classList.remove(c);
    });
  }
}

/**
 * @param {ObjectId} id
 * @param {string} name
 */
function animState(id, name) {
  const el = elements.get(id);
  if (!el) return;
  const cls = `state-${name}`;
  const again = el.classList.contains(cls);
  for (const c of [...el.classList]) if (c.startsWith('state-')) el.classList.remove(c);
  if (again) void el.offsetWidth;
  el.classList.add(cls);
}

/** @param {ObjectId} id */
function playAudio(id) {
  const el = /** @type {HTMLMediaElement | undefined} */ (elements.get(id));
  if (!el || typeof el.play !== 'function') return;
  el.volume = volume;
  try {
    el.currentTime = 0;
  } catch (e) {
    // not loaded yet: it starts from the beginning anyway
  }
  const played = el.play();
  if (played && played.catch) played.catch(() => {}); // a page not yet touched may not play sound
}

/** @param {number} v 0 to 1 */
export function setVolume(v) {
  volume = Math.min(1, Math.max(0, v));
  for (const a of document.querySelectorAll('audio')) a.volume = volume;
}

// The verbs a frame's batch may hold (Host.h's PendingView); anything else in it is
// ignored. `npm run lint` holds this list to the header's.
/** @type {Record<string, (...args: any[]) => unknown>} */
const BATCH = {
  screen,
  create,
  bind,
  destroy,
  markControl,
  setHidden,
  setText,
  setValue,
  setDisabled,
  setAttr,
  focus,
  setColor,
  setPicture,
  animBool,
  animTrigger,
  animState,
  playAudio,
};

/**
 * The view's changes of a frame, in the game's order, in one pass.
 * @param {string} text a JSON list of [verb, ...arguments]
 */
export function apply(text) {
  for (const [verb, ...args] of JSON.parse(text)) {
    if (Object.hasOwn(BATCH, verb)) BATCH[verb](...args);
  }
}

