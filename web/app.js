// The page side of the app: loads the game (WebAssembly), hands it the
// layouts and languages, and carries out what it asks of the browser through
// window.tovaloHost. Every text the game, a player or the service supplies is
// put on the page as text nodes, never parsed as markup.
'use strict';

(() => {
  const files = JSON.parse(document.getElementById('tovalo-files').textContent);
  const LANGUAGE_KEY = 'tovalo.language';
  const PREF_PREFIX = 'tovalo.pref.';
  const REMINDER_KEY = 'tovalo.reminders';

  let game = null;
  let events = [];
  const layoutTexts = {};
  const languageTexts = {};
  const parsed = {};
  const pristine = [];
  const elements = new Map();
  const idOf = new WeakMap();
  const buttons = new WeakSet();
  const inputs = new WeakSet();
  const analytics = [];
  let volume = 1;
  let storageWarned = false;

  // ---- Failure: a message instead of a blank page ----------------------------
  function fail(why) {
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

  function warnStorage(e) {
    if (storageWarned) return;
    storageWarned = true;
    console.warn('[tovalo] storage unavailable, playing on from memory:', e && e.name ? e.name : e);
  }

  function storageGet(key) {
    try {
      return window.localStorage.getItem(key);
    } catch (e) {
      warnStorage(e);
      return null;
    }
  }

  function storageSet(key, value) {
    try {
      window.localStorage.setItem(key, value);
      return true;
    } catch (e) {
      warnStorage(e);
      return false;
    }
  }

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
  function richText(text) {
    const frag = document.createDocumentFragment();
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
  const transfers = new Map(); // id -> AbortController of a fetch under way

  // The body as UTF-8 text; null once it passes limit bytes (the read is cancelled).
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

  function describe(el) {
    const key = pristine.length;
    pristine.push(el);
    el.setAttribute('data-tv-key', String(key));
    let text = '';
    const children = [];
    for (const node of el.childNodes) {
      if (node.nodeType === Node.TEXT_NODE) text += node.data;
      else if (node.nodeType === Node.ELEMENT_NODE && !SKIPPED.has(node.localName)) children.push(describe(node));
    }
    const attrs = [];
    for (const a of el.attributes) if (a.name !== 'data-tv-key') attrs.push([a.name, a.value]);
    return { tag: el.localName, attrs, text, key, children };
  }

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
  function register(id, el) {
    elements.set(id, el);
    idOf.set(el, id);
  }

  const host = {
    layoutTree,
    screen(name) {
      document.body.dataset.screen = name;
    },
    create(id, key, parentId, beforeId, copy) {
      const el = document.importNode(pristine[key], true);
      if (copy) el.removeAttribute('data-template');
      // Sounds load when first played, not with the screen.
      for (const a of [el, ...el.querySelectorAll('audio')]) if (a.localName === 'audio') a.preload = 'none';
      register(id, el);
      const parent = parentId ? elements.get(parentId) : document.body;
      if (!parent) return;
      const before = beforeId ? elements.get(beforeId) : null;
      if (before && before.parentNode === parent) parent.insertBefore(el, before);
      else if (!parentId) parent.insertBefore(el, document.getElementById('boot-end'));
      else parent.append(el);
    },
    bind(rootId, id, key) {
      const root = elements.get(rootId);
      const el = root && root.querySelector(`[data-tv-key="${key}"]`);
      if (!el) return false;
      register(id, el);
      return true;
    },
    destroy(id) {
      const el = elements.get(id);
      if (el) el.remove();
      elements.delete(id);
    },
    markControl(id, isButton, isInput) {
      const el = elements.get(id);
      if (!el) return;
      if (isButton) buttons.add(el);
      if (isInput) inputs.add(el);
    },
    setHidden(id, hidden) {
      const el = elements.get(id);
      if (el && el.hidden !== hidden) el.hidden = hidden;
    },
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
    setValue(id, text) {
      const el = elements.get(id);
      if (el && el.value !== text) el.value = text;
    },
    setDisabled(id, disabled) {
      const el = elements.get(id);
      if (!el) return;
      if ('disabled' in el) el.disabled = disabled;
      else el.setAttribute('aria-disabled', String(disabled));
    },
    setAttr(id, name, value) {
      const el = elements.get(id);
      if (el) el.setAttribute(name, value);
    },
    focus(id, on) {
      const el = elements.get(id);
      if (!el) return;
      if (on) el.focus({ preventScroll: true });
      else if (document.activeElement === el) el.blur();
    },
    setColor(id, css) {
      const el = elements.get(id);
      if (el) el.style.backgroundColor = css;
    },
    setPicture(id, src) {
      const el = elements.get(id);
      if (!el) return;
      if (el.localName === 'img') {
        if (src) el.src = src;
        else el.removeAttribute('src');
      } else {
        el.style.backgroundImage = src ? `url(${JSON.stringify(src)})` : '';
      }
    },
    animBool(id, name, value) {
      const el = elements.get(id);
      if (el) el.classList.toggle(`anim-${name}`, value);
    },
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
    animState(id, name) {
      const el = elements.get(id);
      if (!el) return;
      const cls = `state-${name}`;
      const again = el.classList.contains(cls);
      for (const c of [...el.classList]) if (c.startsWith('state-')) el.classList.remove(c);
      if (again) void el.offsetWidth;
      el.classList.add(cls);
    },
    playAudio(id) {
      const el = elements.get(id);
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
    takeEvents() {
      const out = events;
      events = [];
      return out;
    },

    // ---- Preferences: 'i' integers and 's' texts apart -----------------------------
    prefsLoad() {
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
    prefsWrite(key, type, value) {
      return storageSet(PREF_PREFIX + key, type + value);
    },
    prefsDelete(key) {
      storageRemove(PREF_PREFIX + key);
    },

    // ---- Web -------------------------------------------------------------------------
    // An answer longer than limit bytes is refused as soon as that shows: by its
    // Content-Length, else while it is read.
    fetchPost(id, url, body, limit) {
      const control = new AbortController();
      transfers.set(id, control);
      const finish = (ok, status, text, error) => {
        if (transfers.delete(id)) game.webDone(id, ok, status, text, error);
      };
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
    storeLanguage(name) {
      storageSet(LANGUAGE_KEY, name);
    },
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
    openUrl(url) {
      window.open(url, '_blank', 'noopener,noreferrer');
    },
    log(line) {
      console.log(`[tovalo] ${line}`);
    },
    analyticsEvent(name, fields) {
      analytics.push({ name, fields, at: new Date().toISOString() });
      if (analytics.length > 500) analytics.shift();
      console.info('[tovalo] event', name, fields);
    },

    // ---- Notifications ---------------------------------------------------------------
    notifyPermission(token) {
      const answer = (granted) => events.push(['permission', token, granted]);
      if (!('Notification' in window)) return answer(false);
      if (Notification.permission !== 'default') return answer(Notification.permission === 'granted');
      // Never by itself at load: the browser asks at the next tap that explains it.
      permissionWaiting.push(answer);
    },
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
    notifyRemovePending(id) {
      saveReminders(reminders().filter((r) => r.id !== id));
      armReminders();
    },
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
    captureResult(ticket) {
      const r = captureResults.get(ticket);
      if (r === undefined) return null;
      captureResults.delete(ticket);
      return r;
    },
    captureLast() {
      return lastCapture;
    },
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
    setOrientation(orientation) {
      document.body.dataset.orientation = orientation;
      wantLandscape = orientation !== 'portrait';
      const lock = screen.orientation && screen.orientation.lock;
      if (lock) {
        screen.orientation.lock(wantLandscape ? 'landscape-primary' : 'portrait-primary').then(turn, turn);
      }
      turn();
    },
    setVolume(v) {
      volume = Math.min(1, Math.max(0, v));
      for (const a of document.querySelectorAll('audio')) a.volume = volume;
    },
    analytics() {
      return analytics.slice();
    },
  };
  // For the bench: the game's memory, which only ever grows.
  host.wasmMemoryBytes = () => (game && game.HEAP8 ? game.HEAP8.buffer.byteLength : 0);
  window.tovaloHost = host;

  // ---- The group's own cards: their link and its QR code --------------------------------
  // The cards travel in the address's fragment (#cards=...), deflated by the browser and
  // base64url-encoded: no server sees them and the link works offline. What a link holds
  // is only unpacked here; the game reads it and decides whether it is fit to add.
  const CARDS_PREFIX = '#cards=';
  const CARDS_LINK_MAX = 12000; // characters of a fragment worth unpacking at all
  const CARDS_TEXT_MAX = 80000; // bytes once unpacked; the game has its own, smaller limit
  let sharedCards = { state: 'none', text: '' };
  let qrLib = null;
  let linkTicket = 0;

  function toBase64Url(bytes) {
    let bin = '';
    for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(bin).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]+$/.test(text) || text.length % 4 === 1) return null;
    const bin = atob(text.replace(/-/g, '+').replace(/_/g, '/') + '='.repeat((4 - (text.length % 4)) % 4));
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; ++i) bytes[i] = bin.charCodeAt(i);
    return bytes;
  }

  // The bytes through a (de)compression stream; null once more than limit come out.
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
  function showCardsLink(text) {
    const ticket = ++linkTicket;
    const link = document.querySelector('[data-name="txtownlink"]');
    const qr = document.querySelector('[data-name="imgownqr"]');
    const tooLong = document.querySelector('[data-name="txtownqrlong"]');
    if (!link || !qr || !tooLong) return;
    const current = () => ticket === linkTicket && link.isConnected;
    if (!text) {
      link.replaceChildren();
      qr.hidden = true;
      return;
    }
    throughStream(new TextEncoder().encode(text), new CompressionStream('deflate-raw'), Infinity)
      .then((packed) => {
        if (!current()) return null;
        const url = `${window.location.origin}${window.location.pathname}${CARDS_PREFIX}${toBase64Url(packed)}`;
        const a = document.createElement('a');
        a.href = url;
        a.textContent = url;
        a.rel = 'noopener';
        link.replaceChildren(a);
        link.dataset.link = url;
        if (!qrLib) qrLib = files.qrcode ? loadScript(files.qrcode).then(() => window.QRCode) : Promise.reject(new Error('no QR library'));
        // Drawn on a canvas: a picture the page draws itself, with no address to fetch.
        return qrLib.then((lib) => (current() ? lib.toCanvas(qr, url, { errorCorrectionLevel: 'L', margin: 2, width: 224 }) : null));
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
  let permissionWaiting = [];
  function askPermissionAt(el) {
    if (!permissionWaiting.length || !el.dataset || !PERMISSION_TAPS.has(el.dataset.name)) return;
    const waiting = permissionWaiting;
    permissionWaiting = [];
    const answer = (granted) => waiting.forEach((a) => a(granted));
    try {
      Notification.requestPermission().then((p) => answer(p === 'granted'), () => answer(false));
    } catch (e) {
      answer(false);
    }
  }

  // ---- Reminders: due times in localStorage, shown while the page is open -------------
  const delivered = new Map();
  let reminderTimer = 0;

  function reminders() {
    try {
      const list = JSON.parse(storageGet(REMINDER_KEY) || '[]');
      return Array.isArray(list) ? list.filter((r) => r && Number.isFinite(r.due)) : [];
    } catch (e) {
      return [];
    }
  }

  function saveReminders(list) {
    storageSet(REMINDER_KEY, JSON.stringify(list));
  }

  function withRegistration(fn) {
    if (navigator.serviceWorker && navigator.serviceWorker.getRegistration) {
      navigator.serviceWorker.getRegistration().then(fn, () => fn(null));
    } else {
      fn(null);
    }
  }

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
      for (const p of ['position', 'top', 'left', 'margin', 'width', 'height', 'transformOrigin', 'transform']) b.style[p] = '';
    }
  }
  window.addEventListener('resize', turn);

  // ---- Capture of the page into RGB, drawn by html-to-image ----------------------------
  let lastCapture = null;
  let capturing = null;  // the drawing under way, shared by the captures asked for meanwhile
  let captureLib = null;
  let captureTicket = 0;
  const captureResults = new Map();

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
  async function drawScreen(h2i) {
    const body = document.body;
    if (body.dataset.turned !== 'true') return h2i.toCanvas(body, { pixelRatio: 1, skipFonts: true });
    const upright = await h2i.toCanvas(body, { pixelRatio: 1, skipFonts: true, style: { transform: 'none' } });
    const screenCanvas = document.createElement('canvas');
    screenCanvas.width = upright.height;
    screenCanvas.height = upright.width;
    const ctx = screenCanvas.getContext('2d');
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
        .then((h2i) => drawScreen(h2i))
        .then((canvas) => {
          const ctx = canvas.getContext('2d');
          const { width, height } = canvas;
          const rgba = ctx.getImageData(0, 0, width, height).data;
          const rgb = new Uint8Array(width * height * 3);
          for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
            rgb[j] = rgba[i];
            rgb[j + 1] = rgba[i + 1];
            rgb[j + 2] = rgba[i + 2];
          }
          lastCapture = { failed: false, width, height, rgb };
          return lastCapture;
        })
        .catch((e) => {
          console.warn('[tovalo] capture failed:', e);
          return { failed: true };
        })
        .finally(() => {
          capturing = null;
        });
    }
    capturing.then((r) => captureResults.set(ticket, r));
    return ticket;
  }


  // ---- Page events, queued for the next frame -------------------------------------------
  function controlOf(target, set) {
    for (let el = target; el && el !== document.body; el = el.parentElement) {
      if (set.has(el)) return el;
    }
    return null;
  }

  // A press is one pointer sequence on one control, taken at the release. The
  // browser's own click that follows belongs to the same sequence, wherever it
  // lands: an overlay that closed at the release leaves it to the control below,
  // which must not take it as a second press. Keys that press a button arrive as
  // a click of their own (detail 0) and are taken.
  let pressed = null;
  let releasedAt = -Infinity;
  function press(el) {
    if (!el || el.disabled) return;
    askPermissionAt(el);
    events.push(['click', idOf.get(el), '']);
    soon();
  }
  document.addEventListener('pointerdown', (e) => {
    if (!e.isPrimary) return;
    pressed = controlOf(e.target, buttons);
    // A control that leaves the focus where it is (Add beside the name field).
    if (pressed && pressed.hasAttribute('data-keep-focus') && inputs.has(document.activeElement)) e.preventDefault();
  });
  document.addEventListener('mousedown', (e) => {
    const el = controlOf(e.target, buttons);
    if (el && el.hasAttribute('data-keep-focus') && inputs.has(document.activeElement)) e.preventDefault();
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
  document.addEventListener('input', (e) => {
    if (inputs.has(e.target)) events.push(['input', idOf.get(e.target), e.target.value]);
  });
  document.addEventListener('change', (e) => {
    if (inputs.has(e.target)) {
      events.push(['change', idOf.get(e.target), '']);
      soon();
    }
  });
  document.addEventListener('focusin', (e) => {
    if (inputs.has(e.target)) events.push(['focus', idOf.get(e.target), '']);
  });
  document.addEventListener('focusout', (e) => {
    if (inputs.has(e.target)) events.push(['blur', idOf.get(e.target), '']);
  });
  document.addEventListener('keydown', (e) => {
    // Keys typed into a field are the field's, not the game's.
    if (e.key && e.key.length === 1 && !inputs.has(e.target)) events.push(['key', 0, e.key]);
    if (e.key === 'Enter' && inputs.has(e.target) && !e.isComposing) {
      const el = e.target;
      e.preventDefault();
      events.push(['input', idOf.get(el), el.value]);
      events.push(['submit', idOf.get(el), '']);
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
  function shownByName(name) {
    const el = document.querySelector(`[data-name="${name}"]`);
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
        return 'btngoback';
      case 'Gameplay': {
        if (shownByName('objconfirm')) return 'btnconfirmno';
        if (shownByName('objreportconfirm')) return 'btnreportcancel';
        if (shownByName('duelCanvas')) return 'btncloseduel';
        if (shownByName('moremodeScreen')) return 'btnmoreback';
        const bar = document.querySelector('[data-name="animbot"]');
        if (bar && bar.hasAttribute('data-look-open')) return 'btnbot';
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
    const el = name ? shownByName(name) || document.querySelector(`[data-name="${name}"]`) : null;
    if (el) press(el);
    else syncHistory();
  });

  // ---- Frames ------------------------------------------------------------------------
  let last = null;
  let stopped = false;
  function pump(t) {
    if (stopped || !game) return;
    // A hidden tab or a long pause is not game time: at most a quarter second a frame.
    const dt = last === null ? 0 : Math.min(Math.max(t - last, 0) / 1000, 0.25);
    last = t;
    try {
      game.frame(dt);
    } catch (e) {
      stopped = true;
      fail(e && e.message ? e.message : e);
      return;
    }
    syncHistory();
  }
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
  async function fetchText(path) {
    const r = await fetch(path);
    if (!r.ok) throw new Error(`${path}: HTTP ${r.status}`);
    return r.text();
  }

  async function boot() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail('This browser cannot run WebAssembly.');
      return;
    }
    try {
      // Every language up front: the language picker offers those the game has.
      const available = Object.keys(files.languages);
      const wanted = available;
      const [, , create] = await Promise.all([
        Promise.all(Object.entries(files.layouts).map(async ([name, path]) => { layoutTexts[name] = await fetchText(path); })),
        Promise.all(wanted.map(async (name) => { languageTexts[name] = await fetchText(files.languages[name]); })),
        loadScript(files.js).then(() => window.createTovalo),
      ]);
      if (typeof create !== 'function') throw new Error('the game script did not load');
      await readSharedCards();
      game = await create({
        locateFile: (path) => (path.endsWith('.wasm') ? files.wasm : path),
        onAbort: (why) => fail(`the game stopped: ${why}`),
      });
      const screen = files.layouts.Player ? 'Player' : 'Gameplay';
      if (!game.start(screen, window.location.origin)) throw new Error(`the screen "${screen}" could not be shown`);
      const boot = document.getElementById('boot');
      if (boot) boot.hidden = true;
      document.body.dataset.ready = 'true';
      performance.mark('tovalo-ready');
      requestAnimationFrame(tick);
      armReminders();
      setInterval(armReminders, 30000);
    } catch (e) {
      fail(e && e.message ? e.message : e);
    }
  }

  boot();
})();
