// What leaves the page: pictures of it (the screen drawn into RGB by html-to-image,
// the night's recap drawn on its own), a file shared or downloaded, and the group's
// own cards' link and its QR code.

import { files } from './first.js';
import { loadScript, readUpTo } from './services.js';
import { elements } from './view.js';

/**
 * The screen drawn into RGB rows of width pixels, or a capture that failed.
 * @typedef {{ failed: false, width: number, height: number, rgb: Uint8Array }} Capture
 * @typedef {Capture | { failed: true }} CaptureResult
 */
/** @import { ObjectId } from './view.js' */

/** @type {Promise<CaptureResult> | null} */
let capturing = null;  // the drawing under way, shared by the captures asked for meanwhile
/** @type {Promise<typeof window.htmlToImage> | null} */
let captureLib = null;
let captureTicket = 0;
/** @type {Map<number, CaptureResult>} */
const captureResults = new Map();

// html-to-image, loaded once, when first drawn with.
function captureLibrary() {
  captureLib = captureLib || (files.capture ? loadScript(files.capture).then(() => window.htmlToImage) : Promise.reject(new Error('no capture library')));
  return captureLib;
}

// A drawn canvas as the game takes a picture: RGB, rows from the top.
/**
 * @param {HTMLCanvasElement} canvas
 * @returns {CaptureResult}
 */
function rgbOf(canvas) {
  const { width, height } = canvas;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('no 2D drawing on this page');
  const rgba = context.getImageData(0, 0, width, height).data;
  const rgb = new Uint8Array(width * height * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    rgb[j] = rgba[i];
    rgb[j + 1] = rgba[i + 1];
    rgb[j + 2] = rgba[i + 2];
  }
  return { failed: false, width, height, rgb };
}

// ---- Capture of the page into RGB, drawn by html-to-image ----------------------------
// The screen as it is seen. A turned page is drawn upright (its own size, the
// turn left out: drawn with it, half of the picture fell outside), then turned
// onto a canvas of the screen's size the way the page is turned on it.
/**
 * @param {NonNullable<typeof window.htmlToImage>} h2i
 * @returns {Promise<HTMLCanvasElement>}
 */
async function drawScreen(h2i) {
  const body = document.body;
  if (body.dataset.turned !== 'true') return h2i.toCanvas(body, { pixelRatio: 1, skipFonts: true });
  const upright = await h2i.toCanvas(body, { pixelRatio: 1, skipFonts: true, style: { transform: 'none' } });
  const screenCanvas = document.createElement('canvas');
  screenCanvas.width = upright.height;
  screenCanvas.height = upright.width;
  const ctx = /** @type {CanvasRenderingContext2D} */ (screenCanvas.getContext('2d')); // a new canvas has one
  ctx.translate(screenCanvas.width, 0);
  ctx.rotate(Math.PI / 2);
  ctx.drawImage(upright, 0, 0);
  return screenCanvas;
}

// Starts drawing the page (or joins the drawing under way); returns the ticket
// under which captureResult gives the image.
export function captureStart() {
  const ticket = ++captureTicket;
  if (!capturing) {
    capturing = captureLibrary()
      .then((h2i) => {
        if (!h2i) throw new Error('the capture library did not load');
        return drawScreen(h2i);
      })
      .then((canvas) => {
        return rgbOf(canvas);
      })
      .catch((e) => {
        console.warn('[tovalo] capture failed:', e);
        return /** @type {CaptureResult} */ ({ failed: true });
      })
      .finally(() => {
        capturing = null;
      });
  }
  capturing.then((r) => captureResults.set(ticket, r));
  return ticket;
}

// null while the capture is drawing; then its image, or { failed: true }.
/** @param {number} ticket */
export function captureResult(ticket) {
  const r = captureResults.get(ticket);
  if (r === undefined) return null;
  captureResults.delete(ticket);
  return r;
}

/**
 * @param {string} name
 * @param {Uint8Array} bytes a view of the game's memory: copied before the game goes on
 */
export function download(name, bytes) {
  try {
    const blob = new Blob([bytes.slice()], { type: 'application/octet-stream' });
    const url = URL.createObjectURL(blob);
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    a.rel = 'noopener';
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 30000);
    return '';
  } catch (e) {
    console.warn('[tovalo] download failed:', e);
    return `the download could not start: ${(e && e.message) || e}`;
  }
}

// ---- The night's recap: a picture of one element, shared or downloaded --------------
// The element is drawn on its own (no turn: the recap shows upright) under a ticket
// that captureResult answers like a capture of the screen.
/** @param {ObjectId} id */
export function captureElementStart(id) {
  const ticket = ++captureTicket;
  const el = elements.get(id);
  captureLibrary()
    .then((h2i) => {
      if (!h2i) throw new Error('the capture library did not load');
      if (!el || !el.isConnected) throw new Error('the element to draw is not on the page');
      return h2i.toCanvas(el, { pixelRatio: 2, skipFonts: true });
    })
    .then((canvas) => {
      return rgbOf(canvas);
    })
    .catch((e) => {
      console.warn('[tovalo] capture failed:', e);
      return /** @type {CaptureResult} */ ({ failed: true });
    })
    .then((r) => captureResults.set(ticket, r));
  return ticket;
}

// The share sheet with the file where the browser shares files (it must be called
// inside the tap, so the picture is made beforehand); a download otherwise, and
// when sharing fails for another reason than the player's own cancel.
/**
 * @param {string} name
 * @param {Uint8Array} view
 * @param {string} title
 */
export function shareFile(name, view, title) {
  // A view of the game's memory: copied now, before the game goes on.
  const bytes = view.slice();
  let file = null;
  try {
    file = new File([bytes], name, { type: 'image/png' });
  } catch (e) {
    file = null;
  }
  const data = file ? { files: [file], title } : null;
  let canShare = false;
  try {
    canShare = !!(data && typeof navigator.canShare === 'function' && typeof navigator.share === 'function' && navigator.canShare(data));
  } catch (e) {
    canShare = false;
  }
  if (!canShare || !data) return download(name, bytes);
  try {
    navigator.share(data).catch((e) => {
      if (e && e.name === 'AbortError') return;
      console.warn('[tovalo] share failed, downloading instead:', e && e.name ? e.name : e);
      download(name, bytes);
    });
  } catch (e) {
    return download(name, bytes);
  }
  return '';
}

// ---- The group's own cards: their link and its QR code --------------------------------
// The cards travel in the address's fragment (#cards=...), deflated by the browser and
// base64url-encoded: no server sees them and the link works offline. What a link holds
// is only unpacked here; the game reads it and decides whether it is fit to add.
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
  return readUpTo(new Blob([bytes]).stream().pipeThrough(stream).getReader(), limit);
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
