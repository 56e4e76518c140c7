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

// Copies file to out/<dir>/<stem>.<hash><ext>; returns the path relative to out.
function hashed(file, dir = '') {
  const bytes = fs.readFileSync(file);
  const ext = path.extname(file);
  const name = `${path.basename(file, ext)}.${hash(bytes)}${ext}`;
  fs.mkdirSync(path.join(out, dir), { recursive: true });
  fs.writeFileSync(path.join(out, dir, name), bytes);
  return dir ? `${dir}/${name}` : name;
}

const files = { layouts: {}, languages: {} };
files.js = hashed(args.js);
files.wasm = hashed(args.wasm);
const appJs = hashed(path.join(src, 'web/app.js'));

for (const f of fs.readdirSync(path.join(src, 'layout')).sort()) {
  if (f.endsWith('.html')) files.layouts[path.basename(f, '.html')] = hashed(path.join(src, 'layout', f), 'layout');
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
if (!files.layouts[args['first-screen']]) {
  console.error(`build-app: the first screen "${args['first-screen']}" has no layout/${args['first-screen']}.html`);
  process.exit(2);
}
files.first = args['first-screen'];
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
if (fs.existsSync(path.join(src, 'web/app.css'))) css = hashed(path.join(src, 'web/app.css'));
if (fs.existsSync(path.join(src, 'web/look.js'))) look = hashed(path.join(src, 'web/look.js'));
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
replaceOrDrop(/[ \t]*<script src="app\.js" defer><\/script>\n?/, 'app.js', appJs);
if (!fs.existsSync(path.join(out, 'manifest.webmanifest'))) html = html.replace(/[ \t]*<link rel="manifest"[^>]*>\n?/, '');
// The page asks for these only after its script ran: start them with the page.
const preloads = [
  `<link rel="preload" href="${files.wasm}" as="fetch" type="application/wasm" crossorigin>`,
  `<link rel="preload" href="${files.js}" as="script">`,
  ...Object.values(files.layouts).map((l) => `<link rel="preload" href="${l}" as="fetch" crossorigin>`),
];
html = html.replace(/([ \t]*)<script type="application\/json" id="tovalo-files">/, (m, indent) => `${preloads.map((p) => indent + p).join('\n')}\n${m}`);
const json = JSON.stringify(files).replace(/</g, '\\u003c');
html = html.replace('<script type="application/json" id="tovalo-files">{}</script>', `<script type="application/json" id="tovalo-files">${json}</script>`);
fs.writeFileSync(path.join(out, 'index.html'), html);

const finish = path.join(src, 'web/tools/finish-app.mjs');
if (fs.existsSync(finish)) execFileSync(process.execPath, [finish, out], { stdio: 'inherit', cwd: src });
console.log(`web app in ${out}`);
