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
  /**
   * @param {HTMLElement} el
   * @param {number} lo
   * @param {number} hi
   * @returns {number | null}
   */
  function largestFit(el, lo, hi) {
    setSize(el, lo);
    if (!fits(el)) return null;
    while (hi - lo > 0.5) {
      const mid = (lo + hi) / 2;
      setSize(el, mid);
      if (fits(el)) lo = mid;
      else hi = mid;
    }
    return Math.floor(lo * 2) / 2;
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
    let size = largestFit(el, LAST_PX, max);
    if (size === null || size < COMFORT_PX) {
      el.setAttribute("data-fit", "break");
      const broken = largestFit(el, LAST_PX, max);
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

  /** @param {HTMLElement} el */
  function adopt(el) {
    if (cardTexts.has(el)) return;
    // The card's box, not the text's: the text's own box follows its content.
    const box = el.parentElement;
    cardTexts.set(el, box);
    if (resizeWatch && box) resizeWatch.observe(box);
    fit(el);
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
    for (const el of refit) {
      adopt(el);
      fit(el);
    }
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
