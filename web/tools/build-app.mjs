// Assembles the web app folder: index.html, the game's .js/.wasm, the page
// script, layouts, languages, styles and assets. Files that the page loads by
// name get their content's hash in the name, so a browser may keep them for
// good; index.html (which names them) is the one file to fetch fresh.
//   node web/tools/build-app.mjs --src REPO --js tovalo.js --wasm tovalo.wasm --out DIR \
//     --languages English,French,... --first-screen Player
// (the languages are those of languages.json, which the CMake build reads).
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { transformSync } from 'esbuild';
import { bundleCommonJs } from './bundle-cjs.mjs';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const need of ['src', 'js', 'wasm', 'out', 'languages', 'first-screen']) {
  if (!args[need]) {
    console.error(`build-app: --${need} is required`);
    process.exit(2);
  }
}

const LANGUAGES = args.languages.split(',').filter(Boolean);
const src = path.resolve(args.src);
const out = path.resolve(args.out);

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });

const hash = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 10);

// The text the browser gets: comments, spaces and long local names are bytes that
// every first load waits for (on Fast 3G the style sheet, which the first paint waits
// for, shares the line with the game's code). A module keeps its imports and exports.
function minified(text, kind) {
  const loader = kind === '.css' ? 'css' : 'js';
  return transformSync(text, { loader, minify: true, ...(kind === 'module' && { format: 'esm' }), legalComments: 'none' }).code;
}

// Copies file to out/<dir>/<stem>.<hash><ext>, minified when it is a style sheet or a
// script; returns the path relative to out.
function hashed(file, dir = '', { minify = false } = {}) {
  const bytes = minify ? Buffer.from(minified(fs.readFileSync(file, 'utf8'), path.extname(file))) : fs.readFileSync(file);
  const ext = path.extname(file);
  const name = `${path.basename(file, ext)}.${hash(bytes)}${ext}`;
  fs.mkdirSync(path.join(out, dir), { recursive: true });
  fs.writeFileSync(path.join(out, dir, name), bytes);
  return dir ? `${dir}/${name}` : name;
}

const files = { languages: {} };
files.js = hashed(args.js, '', { minify: true });
files.wasm = hashed(args.wasm);

// The page's modules (platform/web/*.js, beside the platform's C++ half), entered at
// main.js. Each is named by the hash of its text with its imports already pointing at
// their own hashed names, leaves first: a changed module renames every module that
// imports it, up to the entry, and a browser never pairs an old module with a new one.
// Only the static imports of one line's start are read ("import ... from './x.js'",
// "import './x.js'", "export ... from './x.js'").
const IMPORT = /^(?:import\s*|(?:import|export)\b[^'";]*?\bfrom\s*)(['"])(\.\/[^'"]+)\1/gm;
function hashModules(dir, entry, outDir) {
  const sources = {};
  for (const f of fs.readdirSync(dir).sort()) if (f.endsWith('.js')) sources[f] = fs.readFileSync(path.join(dir, f), 'utf8');
  if (!sources[entry]) throw new Error(`no ${entry} in ${dir}`);
  const named = {};
  const visiting = new Set();
  const visit = (file, from) => {
    if (named[file]) return named[file];
    if (sources[file] === undefined) throw new Error(`${from} imports ./${file}, which ${dir} does not have`);
    if (visiting.has(file)) throw new Error(`the page's modules import each other in a circle through ${file}`);
    visiting.add(file);
    const text = minified(sources[file].replace(IMPORT, (all, quote, spec) => all.replace(`${quote}${spec}${quote}`, `${quote}./${visit(spec.slice(2), file)}${quote}`)), 'module');
    visiting.delete(file);
    const name = `${path.basename(file, '.js')}.${hash(text)}.js`;
    fs.mkdirSync(path.join(out, outDir), { recursive: true });
    fs.writeFileSync(path.join(out, outDir, name), text);
    named[file] = name;
    return name;
  };
  visit(entry, 'index.html');
  const unused = Object.keys(sources).filter((f) => !named[f]);
  if (unused.length) throw new Error(`modules that nothing imports: ${unused.join(', ')}`);
  const at = (file) => `${outDir}/${named[file]}`;
  return { at, entry: at(entry), all: Object.values(named).map((n) => `${outDir}/${n}`) };
}
let modules;
try {
  modules = hashModules(path.join(src, 'platform/web'), 'main.js', 'page');
} catch (e) {
  console.error(`build-app: ${e.message}`);
  process.exit(2);
}

// The layouts go in the page itself: the first screen is painted from its layout,
// and a request of its own waited its turn behind the game's files (Fast 3G: a second).
const layouts = {};
for (const f of fs.readdirSync(path.join(src, 'layout')).sort()) {
  if (f.endsWith('.html')) layouts[path.basename(f, '.html')] = fs.readFileSync(path.join(src, 'layout', f), 'utf8');
}
for (const name of LANGUAGES) {
  const f = path.join(src, 'i18n', `${name}.json`);
  if (fs.existsSync(f)) files.languages[name] = hashed(f, 'i18n');
}
// The browser's language codes that choose each language: the page fetches the one
// the game will start in first, and the others after the start.
files.browser = {};
for (const l of JSON.parse(fs.readFileSync(path.join(src, 'languages.json'), 'utf8'))) {
  if (files.languages[l.name]) for (const code of l.browser) files.browser[code] = l.name;
}
if (layouts[args['first-screen']] === undefined) {
  console.error(`build-app: the first screen "${args['first-screen']}" has no layout/${args['first-screen']}.html`);
  process.exit(2);
}
files.first = args['first-screen'];
// The first screen's terms in every language, in the page too: it is painted before any
// language file is here.
const firstTerms = {};
const termsOfFirst = new Set([...layouts[files.first].matchAll(/\bdata-(?:placeholder-|aria-)?term="([^"]*)"/g)].map((m) => m[1]));
for (const name of Object.keys(files.languages)) {
  const all = JSON.parse(fs.readFileSync(path.join(src, 'i18n', `${name}.json`), 'utf8'));
  firstTerms[name] = Object.fromEntries([...termsOfFirst].filter((t) => typeof all[t] === 'string').map((t) => [t, all[t]]));
}
const capture = path.join(src, 'node_modules/html-to-image/dist/html-to-image.js');
if (fs.existsSync(capture)) files.capture = hashed(capture, 'vendor');
// The QR code of the own cards' link, loaded when their panel opens.
const qrEntry = path.join(src, 'node_modules/qrcode/lib/browser.js');
if (fs.existsSync(qrEntry)) {
  const bundled = path.join(out, 'vendor', 'qrcode.js');
  fs.mkdirSync(path.dirname(bundled), { recursive: true });
  fs.writeFileSync(bundled, bundleCommonJs(qrEntry, 'QRCode', src));
  files.qrcode = hashed(bundled, 'vendor');
  fs.rmSync(bundled);
}

let css = null;
let look = null;
if (fs.existsSync(path.join(src, 'web/app.css'))) css = hashed(path.join(src, 'web/app.css'), '', { minify: true });
if (fs.existsSync(path.join(src, 'web/look.js'))) look = hashed(path.join(src, 'web/look.js'), '', { minify: true });
for (const plain of ['manifest.webmanifest', 'icons', 'favicon.ico']) {
  const from = path.join(src, 'web', plain);
  if (fs.existsSync(from)) fs.cpSync(from, path.join(out, plain), { recursive: true });
}
if (fs.existsSync(path.join(src, 'assets'))) fs.cpSync(path.join(src, 'assets'), path.join(out, 'assets'), { recursive: true });

let html = fs.readFileSync(path.join(src, 'web/index.html'), 'utf8');
// Points a tag at the file's content name, or drops the tag when the file is not there.
const replaceOrDrop = (pattern, plain, name) => {
  html = html.replace(pattern, (tag) => (name ? tag.replace(`"${plain}"`, `"${name}"`) : ''));
};
replaceOrDrop(/[ \t]*<link rel="stylesheet" href="app\.css">\n?/, 'app.css', css);
replaceOrDrop(/[ \t]*<script src="look\.js" defer><\/script>\n?/, 'look.js', look);
replaceOrDrop(/[ \t]*<script type="module" src="main\.js"><\/script>\n?/, 'main.js', modules.entry);
replaceOrDrop(/[ \t]*<script type="module" async src="first\.js"><\/script>\n?/, 'first.js', modules.at('first.js'));
if (!fs.existsSync(path.join(out, 'manifest.webmanifest'))) html = html.replace(/[ \t]*<link rel="manifest"[^>]*>\n?/, '');
// The page asks for these only after its script ran: start them with the page's first
// bytes, before the data in its head (the layouts). Over HTTP/1.1 six requests go at a
// time and each waits a round trip: the first module, the style sheet and the game,
// the largest and the last to arrive, go in the first six (last, it came a second later
// on Fast 3G); then the modules, all at once rather than one import after another. The
// first module runs from its own tag, after the data it reads.
const preloads = [
  `<link rel="modulepreload" href="${modules.at('first.js')}">`,
  `<link rel="preload" href="${files.wasm}" as="fetch" type="application/wasm" crossorigin>`,
  `<link rel="preload" href="${files.js}" as="script">`,
  ...modules.all.filter((m) => m !== modules.at('first.js')).map((m) => `<link rel="modulepreload" href="${m}">`),
];
const early = /([ \t]*)<link rel="stylesheet" href="[^"]*">\n/;
if (early.test(html)) html = html.replace(early, (m, indent) => `${m}${preloads.map((p) => indent + p).join('\n')}\n`);
else html = html.replace(/([ \t]*)<script type="module" src="page\//, (m, indent) => `${preloads.map((p) => indent + p).join('\n')}\n${m}`);
// Data, not script: "</" is escaped so no text of it can end its tag.
const inJson = (value) => JSON.stringify(value).replace(/</g, '\\u003c');
html = html.replace('<script type="application/json" id="tovalo-files">{}</script>', () => `<script type="application/json" id="tovalo-files">${inJson(files)}</script>`);
html = html.replace('<script type="application/json" id="tovalo-layouts">{}</script>', () => `<script type="application/json" id="tovalo-layouts">${inJson(layouts)}</script>`);
html = html.replace('<script type="application/json" id="tovalo-first-terms">{}</script>', () => `<script type="application/json" id="tovalo-first-terms">${inJson(firstTerms)}</script>`);
fs.writeFileSync(path.join(out, 'index.html'), html);

const finish = path.join(src, 'web/tools/finish-app.mjs');
if (fs.existsSync(finish)) execFileSync(process.execPath, [finish, out], { stdio: 'inherit', cwd: src });
console.log(`web app in ${out}`);
