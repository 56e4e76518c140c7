// The page side of the app: loads the game (WebAssembly), hands it the
// layouts and languages, and carries out what it asks of the browser through
// window.tovaloHost. Every text the game, a player or the service supplies is
// put on the page as text nodes, never parsed as markup.
'use strict';

/**
 * An element of a layout as the game reads it: tag, attributes, own text, its key
 * among the pristine elements (what `create` and `bind` name), its children.
 * @typedef {{ tag: string, attrs: [string, string][], text: string, key: number, children: LayoutNode[] }} LayoutNode
 */
/**
 * A game object's id on the page: the game's id as a double (exact to 2^53); 0 is none.
 * @typedef {number} ObjectId
 */
/**
 * What the page tells the game at its next frame (platform/web/Main.cpp reads it):
 * a control pressed, a field's text, its edit ended or submitted, its focus; a key
 * typed outside a field; the answer to a permission question, by its token.
 * @typedef {['click' | 'change' | 'submit' | 'focus' | 'blur', ObjectId, ''] | ['input', ObjectId, string] | ['key', 0, string] | ['permission', number, boolean]} PageEvent
 */
/**
 * A reminder kept in localStorage until it is shown; due in epoch milliseconds.
 * @typedef {{ id: number, title: string, body: string, due: number }} Reminder
 */
/**
 * The screen drawn into RGB rows of width pixels, or a capture that failed.
 * @typedef {{ failed: false, width: number, height: number, rgb: Uint8Array }} Capture
 * @typedef {Capture | { failed: true }} CaptureResult
 */

(() => {
  const filesTag = document.getElementById('tovalo-files');
  /** @type {{ js: string, wasm: string, capture?: string, qrcode?: string, first: string, layouts: Record<string, string>, languages: Record<string, string>, browser: Record<string, string> }} */
  const files = JSON.parse((filesTag && filesTag.textContent) || '{}');
  const LANGUAGE_KEY = 'tovalo.language';
  const PREF_PREFIX = 'tovalo.pref.';
  const REMINDER_KEY = 'tovalo.reminders';

  /** @type {TovaloGame | null} */
  let game = null;
  /** @type {PageEvent[]} */
  let events = [];
  /** @type {Record<string, string>} */
  const layoutTexts = {};
  /** @type {Record<string, string>} */
  const languageTexts = {};
  /** @type {Record<string, LayoutNode>} */
  const parsed = {};
  /** @type {HTMLElement[]} */
  const pristine = [];
  // The view's mirror: the element that stands for each game object on the page.
  /** @type {Map<ObjectId, HTMLElement>} */
  const elements = new Map();
  /** @type {WeakMap<Element, ObjectId>} */
  const idOf = new WeakMap();
  /** @type {WeakSet<Element>} */
  const buttons = new WeakSet();
  /** @type {WeakSet<Element>} */
  const inputs = new WeakSet();
  let volume = 1;
  let storageWarned = false;

  // ---- Failure: a message instead of a blank page ----------------------------
  /** @param {unknown} why */
  function fail(why) {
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

  /** @param {{ name?: string } | null | undefined} e what the storage threw (a DOMException) */
  function warnStorage(e) {
    if (storageWarned) return;
    storageWarned = true;
    console.warn('[tovalo] storage unavailable, playing on from memory:', e && e.name ? e.name : e);
  }

  /** @param {string} key */
  function storageGet(key) {
    try {
      return window.localStorage.getItem(key);
    } catch (e) {
      warnStorage(e);
      return null;
    }
  }

  /**
   * @param {string} key
   * @param {string} value
   */
  function storageSet(key, value) {
    try {
      window.localStorage.setItem(key, value);
      return true;
    } catch (e) {
      warnStorage(e);
      return false;
    }
  }

  /** @param {string} key */
  function storageRemove(key) {
    try {
      window.localStorage.removeItem(key);
    } catch (e) {
      warnStorage(e);
    }
  }

  // ---- Rich text: <color=#RRGGBB>, </color>, <b>, </b>; the rest is text --------
  // A run from U+2068 to U+2069 (a player's name) is plain text in its own <bdi>:
  // tags in it show as written and its direction stays inside it.
  /** @param {string} text */
  function richText(text) {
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

  // ---- Web answers, read up to a limit ----------------------------------------------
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

  // ---- Layouts --------------------------------------------------------------------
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
  function layoutTree(screen) {
    if (parsed[screen]) return parsed[screen];
    const html = layoutTexts[screen];
    if (html === undefined) return null;
    const doc = new DOMParser().parseFromString(html, 'text/html');
    for (const s of doc.querySelectorAll('script')) s.remove();
    parsed[screen] = describe(doc.body);
    return parsed[screen];
  }

  // ---- The view ---------------------------------------------------------------------
  /**
   * @param {ObjectId} id
   * @param {HTMLElement} el
   */
  function register(id, el) {
    elements.set(id, el);
    idOf.set(el, id);
  }

  const VIEW_CALLS = new Set(['screen', 'create', 'bind', 'destroy', 'markControl', 'setHidden', 'setText', 'setValue',
    'setDisabled', 'setAttr', 'focus', 'setColor', 'setPicture', 'animBool', 'animTrigger', 'animState', 'playAudio']);
  const host = {
    layoutTree,
    /** @param {string} name */
    screen(name) {
      document.body.dataset.screen = name;
    },
    /**
     * @param {ObjectId} id
     * @param {number} key the layout element it copies
     * @param {ObjectId} parentId 0: the page's body
     * @param {ObjectId} beforeId 0: after its siblings
     * @param {boolean} copy a copy of a template, shown as any other object
     */
    create(id, key, parentId, beforeId, copy) {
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
    },
    /**
     * @param {ObjectId} rootId
     * @param {ObjectId} id
     * @param {number} key
     */
    bind(rootId, id, key) {
      const root = elements.get(rootId);
      const el = /** @type {HTMLElement | null | undefined} */ (root && root.querySelector(`[data-tv-key="${key}"]`));
      if (!el) return false;
      register(id, el);
      return true;
    },
    /** @param {ObjectId} id */
    destroy(id) {
      const el = elements.get(id);
      if (el) el.remove();
      elements.delete(id);
    },
    /**
     * @param {ObjectId} id
     * @param {boolean} isButton
     * @param {boolean} isInput
     */
    markControl(id, isButton, isInput) {
      const el = elements.get(id);
      if (!el) return;
      if (isButton) buttons.add(el);
      if (isInput) inputs.add(el);
    },
    /**
     * @param {ObjectId} id
     * @param {boolean} hidden
     */
    setHidden(id, hidden) {
      const el = elements.get(id);
      if (el && el.hidden !== hidden) el.hidden = hidden;
    },
    /**
     * @param {ObjectId} id
     * @param {string} text rich text
     */
    setText(id, text) {
      const el = elements.get(id);
      if (!el) return;
      if (el.firstElementChild === null || el.querySelector('[data-tv-key]') === null) {
        el.replaceChildren(richText(text));
        return;
      }
      // Objects inside the label keep their elements; only its own text changes.
      for (const node of [...el.childNodes]) if (node.nodeType === Node.TEXT_NODE) node.remove();
      el.prepend(richText(text));
    },
    /**
     * @param {ObjectId} id
     * @param {string} text
     */
    setValue(id, text) {
      const el = /** @type {HTMLInputElement | undefined} */ (elements.get(id));
      if (el && el.value !== text) el.value = text;
    },
    /**
     * @param {ObjectId} id
     * @param {boolean} disabled
     */
    setDisabled(id, disabled) {
      const el = elements.get(id);
      if (!el) return;
      if ('disabled' in el) el.disabled = disabled;
      else el.setAttribute('aria-disabled', String(disabled));
    },
    /**
     * @param {ObjectId} id
     * @param {string} name
     * @param {string} value
     */
    setAttr(id, name, value) {
      const el = elements.get(id);
      if (el) el.setAttribute(name, value);
    },
    /**
     * @param {ObjectId} id
     * @param {boolean} on
     */
    focus(id, on) {
      const el = elements.get(id);
      if (!el) return;
      if (on) el.focus({ preventScroll: true });
      else if (document.activeElement === el) el.blur();
    },
    /**
     * @param {ObjectId} id
     * @param {string} css
     */
    setColor(id, css) {
      const el = elements.get(id);
      if (el) el.style.backgroundColor = css;
    },
    /**
     * @param {ObjectId} id
     * @param {string} src '' for none
     */
    setPicture(id, src) {
      const el = elements.get(id);
      if (!el) return;
      if (el.localName === 'img') {
        if (src) /** @type {HTMLImageElement} */ (el).src = src;
        else el.removeAttribute('src');
      } else {
        el.style.backgroundImage = src ? `url(${JSON.stringify(src)})` : '';
      }
    },
    /**
     * @param {ObjectId} id
     * @param {string} name
     * @param {boolean} value
     */
    animBool(id, name, value) {
      const el = elements.get(id);
      if (el) el.classList.toggle(`anim-${name}`, value);
    },
    /**
     * @param {ObjectId} id
     * @param {string} name
     */
    animTrigger(id, name) {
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
    },
    /**
     * @param {ObjectId} id
     * @param {string} name
     */
    animState(id, name) {
      const el = elements.get(id);
      if (!el) return;
      const cls = `state-${name}`;
      const again = el.classList.contains(cls);
      for (const c of [...el.classList]) if (c.startsWith('state-')) el.classList.remove(c);
      if (again) void el.offsetWidth;
      el.classList.add(cls);
    },
    /** @param {ObjectId} id */
    playAudio(id) {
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
    },
    // The night's recap: its picture, shared or downloaded (a section below).
    captureElementStart,
    shareFile,
    /**
     * The view's changes of a frame, in the game's order, in one pass.
     * @param {string} text a JSON list of [verb, ...arguments]
     */
    apply(text) {
      /** @type {Record<string, (...args: any[]) => unknown>} */
      const calls = /** @type {any} */ (host);
      for (const [verb, ...args] of JSON.parse(text)) {
        if (VIEW_CALLS.has(verb)) calls[verb](...args);
      }
    },

    // ---- Preferences: 'i' integers and 's' texts apart -----------------------------
    prefsLoad() {
      /** @type {([string, 'i', number] | [string, 's', string])[]} */
      const out = [];
      try {
        const store = window.localStorage;
        for (let i = 0; i < store.length; ++i) {
          const key = store.key(i);
          if (!key || !key.startsWith(PREF_PREFIX)) continue;
          const value = store.getItem(key);
          if (value === null || value.length === 0) continue;
          const name = key.slice(PREF_PREFIX.length);
          if (value[0] === 'i') {
            const n = Number(value.slice(1));
            if (Number.isInteger(n)) out.push([name, 'i', n]);
          } else if (value[0] === 's') {
            out.push([name, 's', value.slice(1)]);
          }
        }
      } catch (e) {
        warnStorage(e);
      }
      return out;
    },
    /**
     * @param {string} key
     * @param {'i' | 's'} type
     * @param {string} value
     */
    prefsWrite(key, type, value) {
      return storageSet(PREF_PREFIX + key, type + value);
    },
    /** @param {string} key */
    prefsDelete(key) {
      storageRemove(PREF_PREFIX + key);
    },

    // ---- Web -------------------------------------------------------------------------
    // An answer longer than limit bytes is refused as soon as that shows: by its
    // Content-Length, else while it is read.
    /**
     * @param {number} id
     * @param {string} url
     * @param {string} body the form, encoded
     * @param {number} limit bytes
     */
    fetchPost(id, url, body, limit) {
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
    },
    // The game gave the transfer up.
    /** @param {number} id */
    fetchAbort(id) {
      const control = transfers.get(id);
      transfers.delete(id);
      if (control) control.abort();
    },

    // ---- Languages -----------------------------------------------------------------
    languageFiles() {
      return languageTexts;
    },
    storedLanguage() {
      return storageGet(LANGUAGE_KEY) || '';
    },
    /** @param {string} name */
    storeLanguage(name) {
      storageSet(LANGUAGE_KEY, name);
    },
    /** @param {string} code */
    pageLanguage(code) {
      document.documentElement.lang = code;
    },
    preferredLanguages() {
      return navigator.languages && navigator.languages.length ? [...navigator.languages] : [navigator.language || 'en'];
    },

    // ---- Clock, randomness, links, log -------------------------------------------------
    now() {
      const d = new Date();
      return [d.getFullYear(), d.getMonth() + 1, d.getDate(), d.getHours(), d.getMinutes(), d.getSeconds(), d.getDay()];
    },
    randomSeed() {
      return crypto.getRandomValues(new Uint32Array(1))[0];
    },
    /** @param {string} url */
    openUrl(url) {
      window.open(url, '_blank', 'noopener,noreferrer');
    },
    /** @param {string} line */
    log(line) {
      console.log(`[tovalo] ${line}`);
    },
    /**
     * @param {string} name
     * @param {Record<string, string>} fields
     */
    analyticsEvent(name, fields) {
      console.info('[tovalo] event', name, fields);
    },

    // ---- Notifications ---------------------------------------------------------------
    /** @param {number} token */
    notifyPermission(token) {
      /** @param {boolean} granted */
      const answer = (granted) => events.push(['permission', token, granted]);
      if (!('Notification' in window)) return answer(false);
      if (Notification.permission !== 'default') return answer(Notification.permission === 'granted');
      // Never by itself at load: the browser asks at the next tap that explains it.
      permissionWaiting.push(answer);
    },
    /**
     * @param {number} id
     * @param {string} title
     * @param {string} body
     * @param {number} delaySeconds
     */
    notifySchedule(id, title, body, delaySeconds) {
      const list = reminders().filter((r) => r.id !== id);
      list.push({ id, title, body, due: Date.now() + delaySeconds * 1000 });
      saveReminders(list);
      armReminders();
    },
    // Why a reminder cannot show; '' when it can.
    notifyRefusal() {
      if (!('Notification' in window)) return 'this browser has no notifications';
      if (Notification.permission !== 'granted') return `notifications are ${Notification.permission === 'denied' ? 'blocked' : 'not allowed yet'} in this browser`;
      return '';
    },
    /** @param {number} id */
    notifyRemovePending(id) {
      saveReminders(reminders().filter((r) => r.id !== id));
      armReminders();
    },
    /** @param {number} id */
    notifyRemoveDelivered(id) {
      withRegistration((reg) => {
        if (!reg) return;
        reg.getNotifications({ tag: `tovalo-${id}` }).then((list) => list.forEach((n) => n.close()), () => {});
      });
      const shown = delivered.get(id);
      if (shown) shown.close();
      delivered.delete(id);
    },

    // ---- Capture, files, display -------------------------------------------------------
    captureStart() {
      return startCapture();
    },
    // null while the capture is drawing; then its image, or { failed: true }.
    /** @param {number} ticket */
    captureResult(ticket) {
      const r = captureResults.get(ticket);
      if (r === undefined) return null;
      captureResults.delete(ticket);
      return r;
    },
    /**
     * @param {string} name
     * @param {Uint8Array} bytes a view of the game's memory: copied before the game goes on
     */
    download(name, bytes) {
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
    },
    /** @param {'portrait' | 'landscape-left'} orientation */
    setOrientation(orientation) {
      document.body.dataset.orientation = orientation;
      wantLandscape = orientation !== 'portrait';
      const lock = screen.orientation && screen.orientation.lock;
      if (lock) {
        lock.call(screen.orientation, wantLandscape ? 'landscape-primary' : 'portrait-primary').then(turn, turn);
      }
      turn();
    },
    /** @param {number} v 0 to 1 */
    setVolume(v) {
      volume = Math.min(1, Math.max(0, v));
      for (const a of document.querySelectorAll('audio')) a.volume = volume;
    },
    // Whether the screen shown asks to stay on (its layout's data-keep-awake): the
    // page's wake lock follows this attribute.
    /** @param {boolean} on */
    keepAwake(on) {
      document.body.toggleAttribute('data-keep-awake', on);
    },
  };
  // For the bench: the game's memory, which only ever grows.
  /** @type {typeof host & { wasmMemoryBytes?: () => number }} */ (host).wasmMemoryBytes = () => (game && game.HEAP8 ? game.HEAP8.buffer.byteLength : 0);
  window.tovaloHost = host;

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
  async function readSharedCards() {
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
  function showCardsLink(text) {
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

  // A link opened in a tab that already runs the game changes only the fragment:
  // a fresh start reads it like any other.
  window.addEventListener('hashchange', () => {
    if (window.location.hash.startsWith(CARDS_PREFIX)) window.location.reload();
  });

  Object.assign(host, {
    cardsShowLink: showCardsLink,
    cardsShared() {
      const out = sharedCards;
      sharedCards = { state: 'none', text: '' };
      return out;
    },
  });

  // ---- The notification permission: asked at a tap, inside its gesture -----------------
  // The warning's OK (a responsible evening, reminders of the next one) or the next card.
  const PERMISSION_TAPS = new Set(['btnwarningok', 'clicknextButton']);
  /** @type {((granted: boolean) => void)[]} */
  let permissionWaiting = [];
  /** @param {HTMLElement} el */
  function askPermissionAt(el) {
    if (!permissionWaiting.length || !el.dataset || !PERMISSION_TAPS.has(el.dataset.name || '')) return;
    const waiting = permissionWaiting;
    permissionWaiting = [];
    /** @param {boolean} granted */
    const answer = (granted) => waiting.forEach((a) => a(granted));
    try {
      Notification.requestPermission().then((p) => answer(p === 'granted'), () => answer(false));
    } catch (e) {
      answer(false);
    }
  }

  // ---- Reminders: due times in localStorage, shown while the page is open -------------
  /** @type {Map<number, Notification>} */
  const delivered = new Map();
  let reminderTimer = 0;

  /** @returns {Reminder[]} */
  function reminders() {
    try {
      const list = JSON.parse(storageGet(REMINDER_KEY) || '[]');
      return Array.isArray(list) ? list.filter((r) => r && Number.isFinite(r.due)) : [];
    } catch (e) {
      return [];
    }
  }

  /** @param {Reminder[]} list */
  function saveReminders(list) {
    storageSet(REMINDER_KEY, JSON.stringify(list));
  }

  /** @param {(reg: ServiceWorkerRegistration | null | undefined) => void} fn */
  function withRegistration(fn) {
    if (navigator.serviceWorker && navigator.serviceWorker.getRegistration) {
      navigator.serviceWorker.getRegistration().then(fn, () => fn(null));
    } else {
      fn(null);
    }
  }

  /** @param {Reminder} r */
  function show(r) {
    if (!('Notification' in window) || Notification.permission !== 'granted') return;
    withRegistration((reg) => {
      const options = { body: r.body, tag: `tovalo-${r.id}` };
      if (reg && reg.showNotification) {
        reg.showNotification(r.title, options).catch(() => {});
      } else {
        try {
          delivered.set(r.id, new Notification(r.title, options));
        } catch (e) {
          // some browsers allow notifications only from a service worker
        }
      }
    });
  }

  function armReminders() {
    clearTimeout(reminderTimer);
    const now = Date.now();
    const list = reminders();
    const due = list.filter((r) => r.due <= now);
    if (due.length) {
      due.forEach(show);
      saveReminders(list.filter((r) => r.due > now));
    }
    const next = list.filter((r) => r.due > now).reduce((m, r) => Math.min(m, r.due), Infinity);
    if (next !== Infinity) reminderTimer = setTimeout(armReminders, Math.min(next - now + 50, 2 ** 31 - 1));
  }

  // ---- Orientation: turn the page where the browser will not lock it ----------------
  let wantLandscape = false;
  function turn() {
    const b = document.body;
    const portraitViewport = window.innerHeight > window.innerWidth;
    const turned = wantLandscape && portraitViewport;
    b.dataset.turned = String(turned);
    if (turned) {
      b.style.position = 'fixed';
      b.style.top = '0';
      b.style.left = '0';
      b.style.margin = '0';
      b.style.width = `${window.innerHeight}px`;
      b.style.height = `${window.innerWidth}px`;
      b.style.transformOrigin = 'top left';
      b.style.transform = `translateX(${window.innerWidth}px) rotate(90deg)`;
    } else {
      for (const p of /** @type {const} */ (['position', 'top', 'left', 'margin', 'width', 'height', 'transformOrigin', 'transform'])) b.style[p] = '';
    }
  }
  window.addEventListener('resize', turn);

  // ---- Capture of the page into RGB, drawn by html-to-image ----------------------------
  /** @type {Promise<CaptureResult> | null} */
  let capturing = null;  // the drawing under way, shared by the captures asked for meanwhile
  /** @type {Promise<typeof window.htmlToImage> | null} */
  let captureLib = null;
  let captureTicket = 0;
  /** @type {Map<number, CaptureResult>} */
  const captureResults = new Map();

  /** @param {string} src */
  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = src;
      s.onload = resolve;
      s.onerror = () => reject(new Error(`cannot load ${src}`));
      document.head.append(s);
    });
  }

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
  function startCapture() {
    const ticket = ++captureTicket;
    if (!capturing) {
      const lib = captureLib || (files.capture ? loadScript(files.capture).then(() => window.htmlToImage) : Promise.reject(new Error('no capture library')));
      captureLib = lib;
      capturing = lib
        .then((h2i) => {
          if (!h2i) throw new Error('the capture library did not load');
          return drawScreen(h2i);
        })
        .then((canvas) => {
          const ctx = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));
          const { width, height } = canvas;
          const rgba = ctx.getImageData(0, 0, width, height).data;
          const rgb = new Uint8Array(width * height * 3);
          for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
            rgb[j] = rgba[i];
            rgb[j + 1] = rgba[i + 1];
            rgb[j + 2] = rgba[i + 2];
          }
          return { failed: false, width, height, rgb };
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


  // ---- The night's recap: a picture of one element, shared or downloaded --------------
  // The element is drawn on its own (no turn: the recap shows upright) under a ticket
  // that captureResult answers like a capture of the screen.
  /** @param {ObjectId} id */
  function captureElementStart(id) {
    const ticket = ++captureTicket;
    const el = elements.get(id);
    const lib = captureLib || (files.capture ? loadScript(files.capture).then(() => window.htmlToImage) : Promise.reject(new Error('no capture library')));
    captureLib = lib;
    lib
      .then((h2i) => {
        if (!h2i) throw new Error('the capture library did not load');
        if (!el || !el.isConnected) throw new Error('the element to draw is not on the page');
        return h2i.toCanvas(el, { pixelRatio: 2, skipFonts: true });
      })
      .then((canvas) => {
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
        return /** @type {CaptureResult} */ ({ failed: false, width, height, rgb });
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
  function shareFile(name, view, title) {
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
    if (!canShare || !data) return host.download(name, bytes);
    try {
      navigator.share(data).catch((e) => {
        if (e && e.name === 'AbortError') return;
        console.warn('[tovalo] share failed, downloading instead:', e && e.name ? e.name : e);
        host.download(name, bytes);
      });
    } catch (e) {
      return host.download(name, bytes);
    }
    return '';
  }

  // ---- Page events, queued for the next frame -------------------------------------------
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

  // The game's id of a control; 0, which names no object, for an element the view
  // never registered (Back may find one by its name alone).
  /** @param {Element} el */
  function idOfControl(el) {
    return idOf.get(el) || 0;
  }

  // A press is one pointer sequence on one control, taken at the release. The
  // browser's own click that follows belongs to the same sequence, wherever it
  // lands: an overlay that closed at the release leaves it to the control below,
  // which must not take it as a second press. Keys that press a button arrive as
  // a click of their own (detail 0) and are taken.
  /** @type {HTMLElement | null} */
  let pressed = null;
  let releasedAt = -Infinity;
  /** @param {HTMLElement | null} el */
  function press(el) {
    if (!el || /** @type {HTMLButtonElement} */ (el).disabled) return;
    askPermissionAt(el);
    events.push(['click', idOfControl(el), '']);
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
  // The fields' events: their targets are elements, and a field the view marked has an id.
  document.addEventListener('input', (e) => {
    const el = /** @type {HTMLInputElement} */ (e.target);
    if (inputs.has(el)) events.push(['input', idOfControl(el), el.value]);
  });
  document.addEventListener('change', (e) => {
    const el = /** @type {Element} */ (e.target);
    if (inputs.has(el)) {
      events.push(['change', idOfControl(el), '']);
      soon();
    }
  });
  document.addEventListener('focusin', (e) => {
    const el = /** @type {Element} */ (e.target);
    if (inputs.has(el)) events.push(['focus', idOfControl(el), '']);
  });
  document.addEventListener('focusout', (e) => {
    const el = /** @type {Element} */ (e.target);
    if (inputs.has(el)) events.push(['blur', idOfControl(el), '']);
  });
  document.addEventListener('keydown', (e) => {
    const el = /** @type {HTMLInputElement} */ (e.target);
    // Keys typed into a field are the field's, not the game's.
    if (e.key && e.key.length === 1 && !inputs.has(el) && !inPreview(el)) events.push(['key', 0, e.key]);
    if (e.key === 'Enter' && inputs.has(el) && !e.isComposing) {
      e.preventDefault();
      events.push(['input', idOfControl(el), el.value]);
      events.push(['submit', idOfControl(el), '']);
      // A field whose edit ends on change gives the focus up, so the change event
      // ends the edit; the name field keeps it for the next name.
      if (el.hasAttribute('data-change')) el.blur();
    }
  });

  // ---- The browser's Back: one step back inside the game ------------------------------
  // While Back has something to do here (a screen past the roster, a panel or popup
  // open), one history entry of the game's own sits above the page's. Back pops it
  // and presses the control that steps back; Forward onto a step already taken is
  // undone, so it never brings back a screen that is gone.
  /** @param {string} name */
  function shownByName(name) {
    const el = /** @type {HTMLElement | null} */ (document.querySelector(`[data-name="${name}"]`));
    return el && el.isConnected && !el.hidden ? el : null;
  }
  // The control Back presses now; '' to stay put (the cards are on their way); null
  // when Back may leave the page.
  function backControl() {
    switch (document.body.dataset.screen) {
      case 'Player':
        if (shownByName('objownshared')) return 'btnownsharedno';
        if (shownByName('objowncards')) return 'btnownback';
        if (shownByName('objflags')) return 'btnlanguage';
        if (shownByName('objandroidratepopup')) return 'btnratepopupno';
        return null;
      case 'Level':
        return shownByName('objwaitloading') ? '' : 'btnback';
      case 'Gameover':
        if (shownByName('objrecap')) return 'btnrecapclose';
        return 'btngoback';
      case 'Gameplay': {
        if (shownByName('objconfirm')) return 'btnconfirmno';
        if (shownByName('objreportconfirm')) return 'btnreportcancel';
        if (shownByName('duelCanvas')) return 'btncloseduel';
        if (shownByName('moremodeScreen')) return 'btnmoreback';
        const bar = document.querySelector('[data-name="animbot"]');
        if (bar && bar.classList.contains('state-open')) return 'btnbot';
        return 'btnbacklevel';
      }
      default:
        return null;
    }
  }
  let stepHeld = false;
  let stepsDropped = 0;
  function syncHistory() {
    const want = backControl() !== null;
    if (want && !stepHeld) {
      history.pushState({ tovalo: 'step' }, '');
      stepHeld = true;
    } else if (!want && stepHeld && stepsDropped === 0) {
      stepHeld = false;
      stepsDropped += 1;
      history.back();
    }
  }
  window.addEventListener('popstate', (e) => {
    if (stepsDropped > 0) {
      stepsDropped -= 1;
      return;
    }
    if (e.state && e.state.tovalo === 'step') {
      // Forward: onto a step the game has already taken back.
      stepHeld = true;
      syncHistory();
      return;
    }
    stepHeld = false;
    const name = backControl();
    const el = name ? shownByName(name) || /** @type {HTMLElement | null} */ (document.querySelector(`[data-name="${name}"]`)) : null;
    if (el) press(el);
    else syncHistory();
  });

  // ---- Frames ------------------------------------------------------------------------
  /** @type {number | null} */
  let last = null;
  let stopped = false;
  /** @param {number} t */
  function pump(t) {
    if (stopped || !game) return;
    // A hidden tab or a long pause is not game time: at most a quarter second a frame.
    const dt = last === null ? 0 : Math.min(Math.max(t - last, 0) / 1000, 0.25);
    last = t;
    try {
      // The frame's events go over with it, as one text.
      const batch = events;
      events = [];
      game.frame(dt, batch.length ? JSON.stringify(batch) : '');
    } catch (e) {
      stopped = true;
      fail(e && e.message ? e.message : e);
      return;
    }
    syncHistory();
    armWake();
  }
  // A wait falls due between frames: a frame of its own at that moment, so what it
  // changes is painted with the next frame rather than the one after.
  let wakeTimer = 0;
  function armWake() {
    clearTimeout(wakeTimer);
    wakeTimer = 0;
    if (!game) return;
    const seconds = game.nextWake();
    if (seconds < 0 || seconds > 60 || document.hidden) return;
    wakeTimer = setTimeout(() => {
      wakeTimer = 0;
      if (!document.hidden) pump(performance.now());
    }, seconds * 1000 + 1);
  }
  /** @param {number} t */
  function tick(t) {
    pump(t);
    if (!stopped) requestAnimationFrame(tick);
  }
  // A tap gets its own frame as soon as its event is over, so what it changes is
  // painted with the next frame rather than the one after.
  let soonQueued = false;
  function soon() {
    if (soonQueued) return;
    soonQueued = true;
    setTimeout(() => {
      soonQueued = false;
      pump(performance.now());
    }, 0);
  }
  document.addEventListener('visibilitychange', () => {
    last = null;
    if (!document.hidden) armReminders();
  });

  // ---- Start ------------------------------------------------------------------------
  /** @param {string} path */
  async function fetchText(path) {
    const r = await fetch(path);
    if (!r.ok) throw new Error(`${path}: HTTP ${r.status}`);
    return r.text();
  }

  // ---- The first screen before the game runs -----------------------------------------
  // Painted from its layout and the first language as soon as both are here, so the
  // roster shows while the game itself loads. At the start the game's own elements take
  // its place in the same task (nothing is painted between), with what was typed, the
  // focus and the presses made meanwhile carried over.
  /** @type {Element[]} */
  let preview = [];
  /** @type {{ name: string, kind: 'click' | 'submit', typed: [string, string][] }[]} */
  const previewPresses = [];

  /** @param {EventTarget | null} target */
  function inPreview(target) {
    return preview.length > 0 && target instanceof Element && target.closest('[data-preview]') !== null;
  }

  /**
   * @param {string} screen
   * @param {string | undefined} languageText
   */
  function paintPreview(screen, languageText) {
    if (game || preview.length || layoutTexts[screen] === undefined || !languageText) return;
    /** @type {Record<string, unknown>} */
    let terms;
    try {
      terms = JSON.parse(languageText);
    } catch (e) {
      return;
    }
    const doc = new DOMParser().parseFromString(layoutTexts[screen], 'text/html');
    // What the game shows or not at its start (data-late) waits for it; a panel shown until
    // confirmed for the day (data-until-day names the preference) is left out once it was today.
    // Its sounds are the game's to play (and to load when first played).
    for (const el of doc.querySelectorAll('script, audio, [data-template], [data-late]')) el.remove();
    const d = new Date();
    const today = `s${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
    for (const el of doc.querySelectorAll('[data-until-day]')) {
      if (storageGet(PREF_PREFIX + el.getAttribute('data-until-day')) === today) el.remove();
    }
    for (const el of doc.querySelectorAll('[data-term]')) {
      const term = terms[el.getAttribute('data-term') || ''];
      if (typeof term === 'string' && !el.querySelector('[data-name]')) el.replaceChildren(richText(term));
    }
    for (const [attr, target] of [['data-placeholder-term', 'placeholder'], ['data-aria-term', 'aria-label']]) {
      for (const el of doc.querySelectorAll(`[${attr}]`)) {
        const term = terms[el.getAttribute(attr) || ''];
        if (typeof term === 'string') el.setAttribute(target, term);
      }
    }
    const orientation = doc.body.getAttribute('data-orientation');
    if (orientation) document.body.dataset.orientation = orientation;
    for (const el of [...doc.body.children]) {
      const copy = document.importNode(el, true);
      copy.setAttribute('data-preview', '');
      document.body.append(copy);
      preview.push(copy);
    }
    const bootBox = document.getElementById('boot');
    if (bootBox && preview.length) bootBox.hidden = true;
  }

  // What the painted screen's fields hold now.
  function typedInPreview() {
    /** @type {[string, string][]} */
    const typed = [];
    for (const el of document.querySelectorAll('[data-preview] input')) {
      const field = /** @type {HTMLInputElement} */ (el);
      if (field.dataset.name) typed.push([field.dataset.name, field.value]);
    }
    return typed;
  }

  // What the game's screen must take: read before the game starts (it may move the
  // focus), applied once its elements are there.
  function readPreview() {
    const active = document.activeElement;
    const focus = active instanceof HTMLInputElement && inPreview(active) && active.dataset.name
      ? { name: active.dataset.name, start: active.selectionStart, end: active.selectionEnd }
      : null;
    return { typed: typedInPreview(), focus };
  }

  /** @param {ReturnType<typeof readPreview>} held */
  function takeOver(held) {
    if (!preview.length) return;
    const defaults = new Map();
    for (const el of document.querySelectorAll('[data-preview] input')) {
      const field = /** @type {HTMLInputElement} */ (el);
      if (field.dataset.name) defaults.set(field.dataset.name, field.defaultValue);
    }
    for (const el of preview) el.remove();
    preview = [];
    /** @param {string} name */
    const gameElement = (name) => /** @type {HTMLElement | null} */ (document.querySelector(`[data-name="${CSS.escape(name)}"]`));
    // Each field's text as the game last heard it: a change is sent as an edit.
    const heard = new Map(defaults);
    /** @param {[string, string][]} typed */
    const tell = (typed) => {
      for (const [name, value] of typed) {
        if (heard.get(name) === value) continue;
        heard.set(name, value);
        const el = gameElement(name);
        if (el instanceof HTMLInputElement && inputs.has(el)) events.push(['input', idOfControl(el), value]);
      }
    };
    // The presses in their order, each with the fields as they were then; the game
    // answers them in a frame of their own, before the last letters go in.
    const presses = previewPresses.splice(0);
    for (const p of presses) {
      tell(p.typed);
      const el = gameElement(p.name);
      if (!el) continue;
      if (p.kind === 'submit') events.push(['submit', idOfControl(el), '']);
      else press(el);
    }
    if (presses.length) pump(performance.now());
    for (const [name, value] of held.typed) {
      const el = gameElement(name);
      if (!(el instanceof HTMLInputElement) || !inputs.has(el) || heard.get(name) === value) continue;
      el.value = value;
      events.push(['input', idOfControl(el), value]);
    }
    if (held.focus) {
      const el = gameElement(held.focus.name);
      if (el instanceof HTMLInputElement) {
        el.focus({ preventScroll: true });
        if (held.focus.start !== null && held.focus.end !== null) el.setSelectionRange(held.focus.start, held.focus.end);
      }
    }
    soon();
  }

  // Presses and Enter on the painted screen wait for the game.
  document.addEventListener('click', (e) => {
    if (!inPreview(e.target)) return;
    const control = /** @type {Element} */ (e.target).closest('[data-click]');
    if (control instanceof HTMLElement && control.dataset.name) {
      previewPresses.push({ name: control.dataset.name, kind: 'click', typed: typedInPreview() });
      // A panel shown until confirmed for the day has one answer: it goes at once.
      const panel = control.closest('[data-until-day]');
      if (panel instanceof HTMLElement) panel.hidden = true;
    }
  }, true);
  document.addEventListener('keydown', (e) => {
    const el = e.target;
    if (e.key !== 'Enter' || e.isComposing || !(el instanceof HTMLInputElement) || !inPreview(el) || !el.dataset.name) return;
    e.preventDefault();
    previewPresses.push({ name: el.dataset.name, kind: 'submit', typed: typedInPreview() });
  }, true);

  // The language the game will pick at its start (WebLocalization does the same):
  // the one chosen here before, else the browser's first that the app has, else English.
  function firstLanguage() {
    const stored = storageGet(LANGUAGE_KEY);
    if (stored && files.languages[stored]) return stored;
    for (const tag of host.preferredLanguages()) {
      const name = files.browser[String(tag).split('-')[0].toLowerCase()];
      if (name && files.languages[name]) return name;
    }
    return files.languages.English ? 'English' : Object.keys(files.languages)[0];
  }

  // The picker offers each language once it is here (the list grows while open).
  function loadOtherLanguages() {
    for (const [name, path] of Object.entries(files.languages)) {
      if (name in languageTexts) continue;
      languageTexts[name] = '';
      fetchText(path).then((text) => {
        languageTexts[name] = text;
        if (game && !stopped) game.addLanguage(name, text);
      }, (e) => console.warn(`[tovalo] ${name} could not be loaded:`, e));
    }
  }

  async function boot() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail('This browser cannot run WebAssembly.');
      return;
    }
    try {
      // The language the game starts in comes with the layouts; the others follow the start.
      const first = firstLanguage();
      const layoutsHere = Promise.all(Object.entries(files.layouts).map(async ([name, path]) => { layoutTexts[name] = await fetchText(path); }));
      const languageHere = fetchText(files.languages[first]).then((text) => { languageTexts[first] = text; }, async (e) => {
        if (first === 'English' || !files.languages.English) throw e;
        languageTexts.English = await fetchText(files.languages.English);
      });
      Promise.all([layoutsHere, languageHere])
        .then(() => paintPreview(files.first, languageTexts[first] || languageTexts.English))
        .catch(() => {});
      const [, , create] = await Promise.all([layoutsHere, languageHere, loadScript(files.js).then(() => window.createTovalo)]);
      if (typeof create !== 'function') throw new Error('the game script did not load');
      await readSharedCards();
      game = await create({
        locateFile: (path) => (path.endsWith('.wasm') ? files.wasm : path),
        onAbort: (why) => fail(`the game stopped: ${why}`),
      });
      const screen = files.first;
      const held = readPreview();
      if (!game.start(screen, window.location.origin)) throw new Error(`the screen "${screen}" could not be shown`);
      takeOver(held);
      const bootBox = document.getElementById('boot');
      if (bootBox) bootBox.hidden = true;
      document.body.dataset.ready = 'true';
      performance.mark('tovalo-ready');
      window.dispatchEvent(new Event('tovalo-ready'));
      requestAnimationFrame(tick);
      (window.requestIdleCallback || setTimeout)(loadOtherLanguages);
      armReminders();
      setInterval(armReminders, 30000);
    } catch (e) {
      fail(e && e.message ? e.message : e);
    }
  }

  boot();
})();
