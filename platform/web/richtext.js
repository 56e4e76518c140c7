// Rich text: <color=#RRGGBB>, </color>, <b>, </b>; the rest is text. Every text the
// game, a player or the service supplies goes on the page as text nodes, never
// parsed as markup.

// A run from U+2068 to U+2069 (a player's name) is plain text in its own <bdi>:
// tags in it show as written and its direction stays inside it.
/** @param {string} text */
export function richText(text) {
  const frag = document.createDocumentFragment();
  /** @type {(DocumentFragment | HTMLElement)[]} */
  const stack = [frag];
  const top = () => stack[stack.length - 1];
  const tokens = /<color=(#[0-9a-fA-F]{6}(?:[0-9a-fA-F]{2})?)>|<\/color>|<b>|<\/b>|\u2068([^\u2069]*)\u2069?/g;
  let last = 0;
  let m;
  while ((m = tokens.exec(text)) !== null) {
    if (m.index > last) top().append(text.slice(last, m.index));
    if (m[2] !== undefined) {
      const run = document.createElement('bdi');
      run.textContent = m[2];
      top().append(run);
    } else if (m[1]) {
      const span = document.createElement('span');
      span.style.color = m[1];
      top().append(span);
      stack.push(span);
    } else if (m[0] === '<b>') {
      const b = document.createElement('b');
      top().append(b);
      stack.push(b);
    } else {
      const want = m[0] === '</b>' ? 'B' : 'SPAN';
      if (stack.length > 1 && top().nodeName === want) stack.pop();
      else top().append(m[0]);
    }
    last = tokens.lastIndex;
  }
  if (last < text.length) top().append(text.slice(last));
  return frag;
}
