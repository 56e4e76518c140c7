// The screens' layouts: their HTML as fetched, parsed once with the browser's
// DOMParser into the tree the game reads. Every element gets a key; the view's
// elements are clones of these pristine ones.

/**
 * An element of a layout as the game reads it: tag, attributes, own text, its key
 * among the pristine elements (what `create` and `bind` name), its children.
 * @typedef {{ tag: string, attrs: [string, string][], text: string, key: number, children: LayoutNode[] }} LayoutNode
 */

// Each screen's layout file, by screen name (filled in at the start).
/** @type {Record<string, string>} */
export const layoutTexts = {};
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
 * @param {string} screen
 * @returns {LayoutNode | null}
 */
export function layoutTree(screen) {
  if (parsed[screen]) return parsed[screen];
  const html = layoutTexts[screen];
  if (html === undefined) return null;
  const doc = new DOMParser().parseFromString(html, 'text/html');
  for (const s of doc.querySelectorAll('script')) s.remove();
  parsed[screen] = describe(doc.body);
  return parsed[screen];
}
