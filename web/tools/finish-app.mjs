#!/usr/bin/env node
// Last step of the app build: node web/tools/finish-app.mjs APPDIR
//
// 1. copies the Rubik fonts (npm @fontsource/rubik) into APPDIR/fonts/, and checks that
//    index.html names only files the folder has;
// 2. writes APPDIR/sw.js from web/sw.js with the list of every file of the folder and a
//    version that is a hash of their contents, so each build's worker caches its own set;
// 3. writes .gz and .br next to every compressible file that gets smaller.
// Only node's own modules. Exit 0 on success, 1 on a missing input, 2 on a usage error.
import { createHash } from "node:crypto";
import { createRequire } from "node:module";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, "..", "..");

const FONT_FILES = ["latin", "latin-ext", "cyrillic"].flatMap((subset) =>
  ["400", "800"].map((weight) => `rubik-${subset}-${weight}-normal.woff2`));
const COMPRESSIBLE = new Set([".html", ".js", ".mjs", ".css", ".wasm", ".json", ".svg", ".webmanifest", ".txt"]);

function fail(message, code = 1) {
  console.error("finish-app: " + message);
  process.exit(code);
}

function fontFolder() {
  const require = createRequire(import.meta.url);
  for (const base of [process.cwd(), repo]) {
    try {
      return path.join(path.dirname(require.resolve("@fontsource/rubik/package.json", { paths: [base] })), "files");
    } catch {
      // try the next place
    }
  }
  return fail("@fontsource/rubik is not installed (run npm ci in " + repo + ")");
}

function copyFonts(appDir) {
  const from = fontFolder();
  const to = path.join(appDir, "fonts");
  fs.mkdirSync(to, { recursive: true });
  for (const name of FONT_FILES) {
    const source = path.join(from, name);
    if (!fs.existsSync(source)) fail("font file missing: " + source);
    fs.copyFileSync(source, path.join(to, name));
  }
}

// Every file under dir, as sorted forward-slash paths relative to it.
function listFiles(dir) {
  const out = [];
  const walk = (sub) => {
    for (const entry of fs.readdirSync(path.join(dir, sub), { withFileTypes: true })) {
      const rel = sub ? sub + "/" + entry.name : entry.name;
      if (entry.isDirectory()) walk(rel);
      else if (entry.isFile()) out.push(rel);
    }
  };
  walk("");
  return out.sort();
}

const isVariant = (rel) => rel.endsWith(".gz") || rel.endsWith(".br");

// Variants of an earlier run would otherwise be listed, hashed and left stale.
function dropVariants(appDir) {
  for (const rel of listFiles(appDir)) {
    if (isVariant(rel) && fs.existsSync(path.join(appDir, rel.slice(0, -3)))) fs.rmSync(path.join(appDir, rel));
  }
}

// index.html must name files the folder has. Where it names a plain file (app.css) that the
// build only has under a content-hashed name (app.0f8c68727a.css), it is pointed there and
// the build says so; a missing file without such a twin is an error.
function checkPage(appDir) {
  const page = path.join(appDir, "index.html");
  if (!fs.existsSync(page)) fail("no index.html in " + appDir);
  const files = new Set(listFiles(appDir));
  let html = fs.readFileSync(page, "utf8");
  const missing = [];
  html = html.replace(/(<(?:link|script)\b[^>]*?\b(?:href|src)=")([^"#?:]+)(")/g, (all, head, ref, tail) => {
    if (ref.startsWith("/") || ref.startsWith("data:") || files.has(ref)) return all;
    const ext = path.posix.extname(ref);
    const stem = ref.slice(0, ref.length - ext.length);
    const twins = [...files].filter((f) => f.startsWith(stem + ".") && f.endsWith(ext) &&
      /^[0-9a-f]{6,64}$/.test(f.slice(stem.length + 1, f.length - ext.length)));
    if (twins.length !== 1) {
      missing.push(ref);
      return all;
    }
    console.warn(`finish-app: index.html names ${ref}, which the folder has as ${twins[0]}; pointing it there`);
    return head + twins[0] + tail;
  });
  if (missing.length) fail("index.html names files the folder lacks: " + missing.join(", "));
  fs.writeFileSync(page, html);
}

function writeWorker(appDir) {
  const template = fs.readFileSync(path.join(repo, "web", "sw.js"), "utf8");
  const files = listFiles(appDir).filter((rel) => rel !== "sw.js" && !isVariant(rel) && !path.basename(rel).startsWith("."));
  const hash = createHash("sha256");
  hash.update(template);
  for (const rel of files) {
    hash.update(rel + "\0");
    hash.update(fs.readFileSync(path.join(appDir, rel)));
    hash.update("\0");
  }
  const version = hash.digest("hex").slice(0, 16);
  const urls = files.map((rel) => rel.split("/").map(encodeURIComponent).join("/"));
  const marker = /^const BUILD = \{[^\n]*\};[^\n]*$/m;
  if (!marker.test(template)) fail("web/sw.js has no 'const BUILD = {...};' line to fill in");
  const build = "const BUILD = " + JSON.stringify({ version, files: urls }) + ";";
  fs.writeFileSync(path.join(appDir, "sw.js"), template.replace(marker, () => build));
  return { version, count: files.length };
}

function compress(appDir) {
  let plain = 0;
  let gz = 0;
  let br = 0;
  for (const rel of listFiles(appDir)) {
    if (!COMPRESSIBLE.has(path.extname(rel).toLowerCase())) continue;
    const file = path.join(appDir, rel);
    const data = fs.readFileSync(file);
    const variants = {
      ".gz": zlib.gzipSync(data, { level: zlib.constants.Z_BEST_COMPRESSION }),
      ".br": zlib.brotliCompressSync(data, {
        params: {
          [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
          [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
        },
      }),
    };
    plain += data.length;
    for (const [ext, packed] of Object.entries(variants)) {
      if (packed.length < data.length) {
        fs.writeFileSync(file + ext, packed);
        if (ext === ".gz") gz += packed.length;
        else br += packed.length;
      } else {
        if (ext === ".gz") gz += data.length;
        else br += data.length;
      }
    }
  }
  return { plain, gz, br };
}

function main() {
  const args = process.argv.slice(2);
  if (args.length !== 1 || args[0].startsWith("-")) fail("usage: node web/tools/finish-app.mjs APPDIR", 2);
  const appDir = path.resolve(args[0]);
  if (!fs.existsSync(appDir) || !fs.statSync(appDir).isDirectory()) fail("no such folder: " + appDir);
  copyFonts(appDir);
  dropVariants(appDir);
  checkPage(appDir);
  const { version, count } = writeWorker(appDir);
  const sizes = compress(appDir);
  console.log(`finish-app: ${count} files, version ${version}; compressible ${sizes.plain} bytes, ` +
              `gzip ${sizes.gz}, brotli ${sizes.br}`);
}

main();
