// The look's small runtime: card text that fits its card, the toggle's aria-expanded
// beside an animator that is open, the screen wake lock where the screen asks for it,
// and the offline worker. It only watches the DOM that the game's view builds; the
// game never calls it.
(function () {
  "use strict";

  // ---------- Card text that always fits ----------

  // Under this size a text held up by one long word gets to break that word instead,
  // when breaking lets it be clearly larger.
  const COMFORT_PX = 16;
  // The smallest size; below it nothing shrinks, and nothing is ever cut off before it.
  const LAST_PX = 6;

  /** @param {HTMLElement} el */
  function fits(el) {
    return el.scrollHeight <= el.clientHeight + 1 && el.scrollWidth <= el.clientWidth + 1;
  }

  /**
   * @param {HTMLElement} el
   * @param {number} px
   */
  function setSize(el, px) {
    el.style.fontSize = px + "px";
  }

  // Largest size in [lo, hi], to half a pixel, at which the text fits; null if none.
  // Every probe is a layout: the search walks out from a guess near the answer until
  // it has a size that fits and one that does not, then halves between them.
  /**
   * @param {HTMLElement} el
   * @param {number} lo
   * @param {number} hi
   * @param {number} guess
   * @returns {number | null}
   */
  function largestFit(el, lo, hi, guess) {
    /** @param {number} px */
    const probe = (px) => {
      setSize(el, px);
      return fits(el);
    };
    const first = Math.min(hi, Math.max(lo, Math.floor(guess * 2) / 2));
    let step = Math.max(0.5, first * 0.08);
    let yes = -Infinity; // the largest size seen to fit
    let no = Infinity; // the smallest size seen not to
    if (probe(first)) {
      yes = first;
      for (let up = first + step; no === Infinity; up += step, step *= 2) {
        if (up >= hi) {
          if (probe(hi)) return hi;
          no = hi;
        } else if (probe(up)) yes = up;
        else no = up;
      }
    } else {
      no = first;
      for (let down = first - step; yes === -Infinity; down -= step, step *= 2) {
        if (down <= lo) {
          if (!probe(lo)) return null;
          yes = lo;
        } else if (probe(down)) yes = down;
        else no = down;
      }
    }
    while (no - yes > 0.5) {
      const mid = (yes + no) / 2;
      if (probe(mid)) yes = mid;
      else no = mid;
    }
    return Math.floor(yes * 2) / 2;
  }

  // A size near the one at which the text fits: a wrapped text's height grows with
  // the square of its size, a word too wide for its box with the size itself.
  /**
   * @param {HTMLElement} el
   * @param {number} px the size it was measured at
   */
  function guessFit(el, px) {
    const tall = el.clientHeight / Math.max(el.scrollHeight, 1);
    const wide = el.clientWidth / Math.max(el.scrollWidth, 1);
    return px * Math.min(Math.sqrt(Math.min(tall, 1)), Math.min(wide, 1));
  }

  // Shrinks the text from the size the style sheet gives until it fits its box.
  /** @param {HTMLElement} el */
  function fit(el) {
    if (!el.isConnected) return;
    el.removeAttribute("data-fit");
    el.style.fontSize = "";
    if (el.clientWidth === 0 || el.clientHeight === 0) return; // not laid out now; refit on resize
    if (fits(el)) return;
    const max = parseFloat(getComputedStyle(el).fontSize) || 32;
    let size = largestFit(el, LAST_PX, max, guessFit(el, max));
    if (size === null || size < COMFORT_PX) {
      el.setAttribute("data-fit", "break");
      setSize(el, max);
      const broken = largestFit(el, LAST_PX, max, guessFit(el, max));
      if (broken !== null && (size === null || broken >= size * 1.2)) size = broken;
      else el.removeAttribute("data-fit");
    }
    setSize(el, size === null ? LAST_PX : size);
  }

  // Card texts, and any other text that must fit its box (the duel's names).
  const FIT = ".card-text, .fit-text";
  /** @type {Map<HTMLElement, HTMLElement | null>} */
  const cardTexts = new Map(); // text element -> the box it fits

  function fitAll() {
    for (const el of /** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll(FIT))) fit(el);
  }

  const resizeWatch = typeof ResizeObserver === "function"
    ? new ResizeObserver((entries) => {
      for (const entry of entries) {
        for (const el of /** @type {NodeListOf<HTMLElement>} */ (entry.target.querySelectorAll(FIT))) fit(el);
      }
    })
    : null;

  // Watches a text's box and fits the text; false if it was watched already.
  /**
   * @param {HTMLElement} el
   * @returns {boolean}
   */
  function adopt(el) {
    if (cardTexts.has(el)) return false;
    // The card's box, not the text's: the text's own box follows its content.
    const box = el.parentElement;
    cardTexts.set(el, box);
    if (resizeWatch && box) resizeWatch.observe(box);
    fit(el);
    return true;
  }

  function forget() {
    for (const [el, box] of cardTexts) {
      if (el.isConnected) continue;
      cardTexts.delete(el);
      if (resizeWatch && box && ![...cardTexts.values()].includes(box)) resizeWatch.unobserve(box);
    }
  }

  /**
   * @param {Node} node
   * @returns {HTMLElement | null}
   */
  function cardTextOf(node) {
    const el = node.nodeType === Node.ELEMENT_NODE ? /** @type {Element} */ (node) : node.parentElement;
    return el ? el.closest(FIT) : null;
  }

  // ---------- A toggle says whether its animator is open ----------

  // The game keeps the state (the bottom bar's animator is "state-open" or not);
  // the toggle inside it that carries aria-expanded tells assistive technology.
  /** @param {Element} el */
  function showExpanded(el) {
    const open = el.classList.contains("state-open");
    for (const toggle of el.querySelectorAll(":scope > [aria-expanded]")) toggle.setAttribute("aria-expanded", String(open));
  }

  // ---------- Screen wake lock where the screen asks for it ----------

  /** @type {WakeLockSentinel | null} */
  let lock = null;
  let asking = false;

  function wantLock() {
    return document.body != null && document.body.hasAttribute("data-keep-awake") &&
      document.visibilityState === "visible";
  }

  function releaseLock() {
    const held = lock;
    lock = null;
    if (held) Promise.resolve().then(() => held.release()).catch(() => {});
  }

  function syncWakeLock() {
    const api = navigator.wakeLock;
    if (!api || typeof api.request !== "function") return;
    if (!wantLock()) {
      releaseLock();
      return;
    }
    if (lock || asking) return;
    asking = true;
    let request;
    try {
      request = Promise.resolve(api.request("screen"));
    } catch (error) {
      request = Promise.reject(error);
    }
    request.then((sentinel) => {
      asking = false;
      lock = sentinel;
      // The browser lets go by itself when the page is hidden.
      sentinel.addEventListener("release", () => {
        if (lock === sentinel) lock = null;
      });
      if (!wantLock()) releaseLock(); // the screen changed while we asked
    }, () => {
      asking = false; // refused (battery saver, no permission): the game goes on
    });
  }

  // ---------- One observer for all of it ----------

  // The roster scrolls to its end when a row comes last (a name typed in), once the
  // row is laid out with its name.
  /** @param {Element} row */
  function showNewRow(row) {
    const roster = row.parentElement;
    if (!roster || roster.lastElementChild !== row) return;
    requestAnimationFrame(() => {
      roster.scrollTop = roster.scrollHeight;
    });
  }

  /** @param {MutationRecord[]} records */
  function onMutations(records) {
    /** @type {Set<HTMLElement>} */
    const refit = new Set();
    const classChanged = new Set();
    let screenChanged = false;
    let awakeChanged = false;
    let added = false;
    for (const r of records) {
      if (r.type === "attributes") {
        if (r.attributeName === "data-screen") {
          screenChanged = true;
        } else if (r.attributeName === "data-keep-awake") {
          awakeChanged = true;
        } else if (r.attributeName === "class" && r.target instanceof Element && r.target.hasAttribute("data-animator")) {
          classChanged.add(r.target);
        }
        continue;
      }
      if (r.type === "childList") {
        for (const node of /** @type {NodeListOf<HTMLElement>} */ (r.addedNodes)) {
          if (node.nodeType !== Node.ELEMENT_NODE) continue;
          added = true;
          // A name just added comes into sight in the roster's own scroll.
          if (node.matches(".roster > .roster-row")) showNewRow(node);
          if (node.matches(FIT)) adopt(node);
          for (const el of /** @type {NodeListOf<HTMLElement>} */ (node.querySelectorAll(FIT))) adopt(el);
        }
        if (r.removedNodes.length) forget();
      }
      const el = cardTextOf(r.target);
      if (el) refit.add(el);
    }
    for (const el of classChanged) showExpanded(el);
    for (const el of refit) if (!adopt(el)) fit(el);
    if (screenChanged || awakeChanged || added) syncWakeLock();
    // Rows that come with their screen are there from its first paint: only a
    // row added later comes in (a stored roster may hold thousands).
    if (screenChanged) {
      for (const row of document.querySelectorAll(".roster-row")) row.setAttribute("data-look-settled", "");
    }
  }

  function start() {
    new MutationObserver(onMutations).observe(document.documentElement, {
      subtree: true,
      childList: true,
      characterData: true,
      attributes: true,
      attributeFilter: ["class", "data-screen", "data-keep-awake"],
    });
    for (const el of /** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll(FIT))) adopt(el);
    document.addEventListener("visibilitychange", syncWakeLock);
    syncWakeLock();
    if (document.fonts) {
      document.fonts.addEventListener("loadingdone", fitAll);
      document.fonts.ready.then(fitAll, () => {});
    }
    // Without ResizeObserver, the window's own resize is the next best thing.
    if (!resizeWatch) window.addEventListener("resize", fitAll);
  }

  // ---------- Installable and offline ----------

  // index.html should carry these; add them when it does not, so the app installs anyway.
  function ensureHead() {
    const head = document.head;
    if (!head) return;
    if (!head.querySelector('link[rel="manifest"]')) {
      const link = document.createElement("link");
      link.rel = "manifest";
      link.href = "manifest.webmanifest";
      head.appendChild(link);
    }
    if (!head.querySelector('meta[name="theme-color"]')) {
      const meta = document.createElement("meta");
      meta.name = "theme-color";
      meta.content = "#120a24";
      head.appendChild(meta);
    }
  }

  function registerWorker() {
    if (!("serviceWorker" in navigator) || !/^https?:$/.test(location.protocol)) return;
    performance.mark("tovalo-worker");
    // A new build's worker waits until every window of the old one is closed: the
    // next launch, never the middle of a game.
    navigator.serviceWorker.register("sw.js").catch(() => {});
  }

  ensureHead();
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
  // The worker fetches the whole app for offline play: on a first visit that must not
  // compete with the start, so it begins once the game is interactive.
  if (document.body.dataset.ready === "true") registerWorker();
  else window.addEventListener("tovalo-ready", registerWorker, { once: true });
})();
