// The app's offline worker. The build (web/tools/finish-app.mjs) writes this build's
// file list and version into BUILD; this copy in web/ is "dev" and does nothing.
//
// - install: every file of the app folder goes into the cache "tovalo-<version>".
// - fetch: same-origin GETs are answered from that cache first, the network otherwise.
//   POSTs (the game's statement posts) are never touched: no cache answers or keeps them.
// - a new build installs in the background and waits; the browser activates it once no
//   window runs the old one (the next launch), so a game is never switched mid-way.
"use strict";

/** @type {{ version: string, files: string[] }} */
const BUILD = { version: "dev", files: [] }; // finish-app.mjs replaces this line
// The global scope of a service worker (self, as the types of a worker know it).
const worker = /** @type {ServiceWorkerGlobalScope} */ (/** @type {unknown} */ (self));

const PREFIX = "tovalo-";
const CACHE = PREFIX + BUILD.version;
const ACTIVE = BUILD.version !== "dev";

// A redirected answer cannot serve a navigation; keep the body and headers only.
/** @param {Response} response */
async function clean(response) {
  if (!response.redirected) return response;
  const body = await response.blob();
  return new Response(body, { status: response.status, statusText: response.statusText, headers: response.headers });
}

async function precache() {
  const cache = await caches.open(CACHE);
  const urls = ["./", ...BUILD.files];
  await Promise.all(urls.map(async (url) => {
    // Past the HTTP cache, so a new build never stores an old file under its version.
    const response = await fetch(new Request(url, { cache: "reload" }));
    if (!response.ok) throw new Error("precache: " + url + " answered " + response.status);
    await cache.put(url, await clean(response));
  }));
}

worker.addEventListener("install", (event) => {
  if (ACTIVE) event.waitUntil(precache());
});

worker.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const key of await caches.keys()) {
      if (key.startsWith(PREFIX) && key !== CACHE) await caches.delete(key);
    }
    // The first install takes the page that installed it; later builds only get here
    // once the old one has no windows left.
    await worker.clients.claim();
  })());
});

// Media elements ask for byte ranges; answer them from the whole cached file.
/**
 * @param {Request} request
 * @param {Response} response
 */
async function slice(request, response) {
  const range = request.headers.get("range");
  const m = range && /^bytes=(\d*)-(\d*)$/.exec(range.trim());
  if (!m || (m[1] === "" && m[2] === "")) return response;
  const bytes = await response.arrayBuffer();
  const size = bytes.byteLength;
  let start;
  let end;
  if (m[1] === "") {
    start = Math.max(0, size - Number(m[2]));
    end = size - 1;
  } else {
    start = Number(m[1]);
    end = m[2] === "" ? size - 1 : Math.min(Number(m[2]), size - 1);
  }
  if (start >= size || start > end) {
    return new Response(null, { status: 416, headers: { "Content-Range": "bytes */" + size } });
  }
  const headers = new Headers(response.headers);
  headers.delete("Content-Encoding");
  headers.set("Content-Range", "bytes " + start + "-" + end + "/" + size);
  headers.set("Content-Length", String(end - start + 1));
  return new Response(bytes.slice(start, end + 1), { status: 206, statusText: "Partial Content", headers });
}

/** @param {Request} request */
async function answer(request) {
  const cache = await caches.open(CACHE);
  let hit = await cache.match(request, { ignoreVary: true });
  if (!hit) hit = await cache.match(request, { ignoreVary: true, ignoreSearch: true });
  if (!hit && request.mode === "navigate") hit = await cache.match("./");
  if (hit) return slice(request, hit);
  return fetch(request);
}

worker.addEventListener("fetch", (event) => {
  const request = event.request;
  if (!ACTIVE || request.method !== "GET") return;
  if (new URL(request.url).origin !== worker.location.origin) return;
  event.respondWith(answer(request));
});
