// The game's web posts, with a limit on the answer's size.

import { game } from './frames.js';

/** @type {Map<number, AbortController>} */
const transfers = new Map(); // id -> AbortController of a fetch under way

// The body as UTF-8 text; null once it passes limit bytes (the read is cancelled).
/**
 * @param {Response} r
 * @param {number} limit
 * @returns {Promise<string | null>}
 */
async function readText(r, limit) {
  if (!r.body || typeof r.body.getReader !== 'function') {
    const text = await r.text();
    return new TextEncoder().encode(text).length > limit ? null : text;
  }
  const reader = r.body.getReader();
  const chunks = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.byteLength;
    if (total > limit) {
      reader.cancel().catch(() => {});
      return null;
    }
    chunks.push(value);
  }
  const all = new Uint8Array(total);
  let at = 0;
  for (const c of chunks) {
    all.set(c, at);
    at += c.byteLength;
  }
  return new TextDecoder().decode(all);
}

// An answer longer than limit bytes is refused as soon as that shows: by its
// Content-Length, else while it is read.
/**
 * @param {number} id
 * @param {string} url
 * @param {string} body the form, encoded
 * @param {number} limit bytes
 */
export function fetchPost(id, url, body, limit) {
  const control = new AbortController();
  transfers.set(id, control);
  /** @type {(ok: boolean, status: number, text: string, error: string) => void} */
  const finish = (ok, status, text, error) => {
    if (transfers.delete(id) && game) game.webDone(id, ok, status, text, error);
  };
  /** @param {Response} r */
  const tooLarge = (r) => {
    control.abort();
    finish(false, r.status, '', `the answer is larger than ${limit} bytes`);
  };
  fetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body,
    credentials: 'same-origin',
    signal: control.signal,
  })
    .then(async (r) => {
      if (Number(r.headers.get('Content-Length')) > limit) return tooLarge(r);
      const text = await readText(r, limit);
      if (text === null) return tooLarge(r);
      const ok = r.status < 400;
      return finish(ok, r.status, text, ok ? '' : `HTTP ${r.status} ${r.statusText}`.trim());
    })
    .catch((e) => finish(false, 0, '', String((e && e.message) || e)));
}

// The game gave the transfer up.
/** @param {number} id */
export function fetchAbort(id) {
  const control = transfers.get(id);
  transfers.delete(id);
  if (control) control.abort();
}
