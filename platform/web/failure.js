// A start or a frame that failed: a message instead of a blank page.

/** @param {unknown} why */
export function fail(why) {
  for (const el of document.querySelectorAll('[data-preview]')) el.remove();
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
