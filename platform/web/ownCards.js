// The group's own cards: their link and its QR code.
// The cards travel in the address's fragment (#cards=...), deflated by the browser and
// base64url-encoded: no server sees them and the link works offline. What a link holds
// is only unpacked here; the game reads it and decides whether it is fit to add.

import { files, loadScript } from './files.js';

const CARDS_PREFIX = '#cards=';
const CARDS_LINK_MAX = 12000; // characters of a fragment worth unpacking at all
const CARDS_TEXT_MAX = 80000; // bytes once unpacked; the game has its own, smaller limit
/** @type {{ state: 'none' | 'text' | 'damaged' | 'too-long', text: string }} */
let sharedCards = { state: 'none', text: '' };
/** @type {Promise<QRCodeLib | undefined> | null} */
let qrLib = null;
let linkTicket = 0;

/** @param {Uint8Array} bytes */
function toBase64Url(bytes) {
  let bin = '';
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(bin).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** @param {string} text */
function fromBase64Url(text) {
  if (!/^[A-Za-z0-9_-]+$/.test(text) || text.length % 4 === 1) return null;
  const bin = atob(text.replace(/-/g, '+').replace(/_/g, '/') + '='.repeat((4 - (text.length % 4)) % 4));
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; ++i) bytes[i] = bin.charCodeAt(i);
  return bytes;
}

// The bytes through a (de)compression stream; null once more than limit come out.
/**
 * @param {Uint8Array<ArrayBuffer>} bytes
 * @param {CompressionStream | DecompressionStream} stream
 * @param {number} limit
 */
async function throughStream(bytes, stream, limit) {
  const reader = new Blob([bytes]).stream().pipeThrough(stream).getReader();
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
  return all;
}

// Read once, before the game starts; the fragment is taken off the address so a
// reload does not ask again.
export async function readSharedCards() {
  const hash = window.location.hash;
  if (!hash.startsWith(CARDS_PREFIX)) return;
  history.replaceState(history.state, '', window.location.pathname + window.location.search);
  const packed = hash.slice(CARDS_PREFIX.length);
  if (packed.length > CARDS_LINK_MAX) {
    sharedCards = { state: 'too-long', text: '' };
    return;
  }
  try {
    const bytes = fromBase64Url(packed);
    if (!bytes) throw new Error('not base64url');
    const raw = await throughStream(bytes, new DecompressionStream('deflate-raw'), CARDS_TEXT_MAX);
    sharedCards = raw === null
      ? { state: 'too-long', text: '' }
      : { state: 'text', text: new TextDecoder('utf-8', { fatal: true }).decode(raw) };
  } catch (e) {
    console.warn('[tovalo] shared cards unreadable:', e && e.message ? e.message : e);
    sharedCards = { state: 'damaged', text: '' };
  }
}

// The link of text, and its QR code, on the own cards' panel; '' clears them.
/** @param {string} text */
export function cardsShowLink(text) {
  const ticket = ++linkTicket;
  const link = /** @type {HTMLElement | null} */ (document.querySelector('[data-name="txtownlink"]'));
  const qr = /** @type {HTMLCanvasElement | null} */ (document.querySelector('[data-name="imgownqr"]'));
  const tooLong = /** @type {HTMLElement | null} */ (document.querySelector('[data-name="txtownqrlong"]'));
  if (!link || !qr || !tooLong) return;
  const current = () => ticket === linkTicket && link.isConnected;
  if (!text) {
    link.replaceChildren();
    qr.hidden = true;
    return;
  }
  throughStream(new TextEncoder().encode(text), new CompressionStream('deflate-raw'), Infinity)
    .then((packed) => {
      if (!current() || !packed) return null;
      const url = `${window.location.origin}${window.location.pathname}${CARDS_PREFIX}${toBase64Url(packed)}`;
      const a = document.createElement('a');
      a.href = url;
      a.textContent = url;
      a.rel = 'noopener';
      link.replaceChildren(a);
      link.dataset.link = url;
      if (!qrLib) qrLib = files.qrcode ? loadScript(files.qrcode).then(() => window.QRCode) : Promise.reject(new Error('no QR library'));
      // Drawn on a canvas: a picture the page draws itself, with no address to fetch.
      return qrLib.then((lib) => {
        if (!lib) throw new Error('the QR library did not load');
        return current() ? lib.toCanvas(qr, url, { errorCorrectionLevel: 'L', margin: 2, width: 224 }) : null;
      });
    })
    .then(() => {
      if (!current()) return;
      qr.hidden = false;
      tooLong.hidden = true;
    })
    .catch((e) => {
      if (!current()) return;
      console.warn('[tovalo] no QR code for the link:', e && e.message ? e.message : e);
      qr.hidden = true;
      tooLong.hidden = false;
    });
}

// The link the page was opened with, handed over once.
export function cardsShared() {
  const out = sharedCards;
  sharedCards = { state: 'none', text: '' };
  return out;
}

// A link opened in a tab that already runs the game changes only the fragment:
// a fresh start reads it like any other.
window.addEventListener('hashchange', () => {
  if (window.location.hash.startsWith(CARDS_PREFIX)) window.location.reload();
});
