// The app's files by content name, as the build wrote them into the page, and the
// two ways the page loads one: as text, or as a script of its own.

const filesTag = document.getElementById('tovalo-files');
/** @type {{ js: string, wasm: string, capture?: string, qrcode?: string, first: string, layouts: Record<string, string>, languages: Record<string, string>, browser: Record<string, string> }} */
export const files = JSON.parse((filesTag && filesTag.textContent) || '{}');

/** @param {string} path */
export async function fetchText(path) {
  const r = await fetch(path);
  if (!r.ok) throw new Error(`${path}: HTTP ${r.status}`);
  return r.text();
}

/** @param {string} src */
export function loadScript(src) {
  return new Promise((resolve, reject) => {
    const s = document.createElement('script');
    s.src = src;
    s.onload = resolve;
    s.onerror = () => reject(new Error(`cannot load ${src}`));
    document.head.append(s);
  });
}
