// One browser script from a CommonJS package (the QR code library ships no
// bundle of its own): every module its entry requires, by static string
// literals, wrapped in a function of its own; the entry's exports become
// window[globalName]. Relative paths and packages in node_modules only.
import fs from 'node:fs';
import path from 'node:path';

function resolve(from, spec, root) {
  const tryFile = (base) => {
    for (const f of [base, `${base}.js`, path.join(base, 'index.js')]) {
      if (fs.existsSync(f) && fs.statSync(f).isFile()) return f;
    }
    return null;
  };
  if (spec.startsWith('.')) {
    const f = tryFile(path.resolve(path.dirname(from), spec));
    if (!f) throw new Error(`${from}: cannot find ${spec}`);
    return f;
  }
  const dir = path.join(root, 'node_modules', spec);
  const pkg = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
  const f = tryFile(path.join(dir, pkg.main || 'index.js'));
  if (!f) throw new Error(`cannot find the package ${spec}`);
  return f;
}

export function bundleCommonJs(entry, globalName, root) {
  const ids = new Map();
  const bodies = [];
  const visit = (file) => {
    if (ids.has(file)) return ids.get(file);
    const id = ids.size;
    ids.set(file, id);
    bodies.push(null);
    let code = fs.readFileSync(file, 'utf8');
    code = code.replace(/require\(\s*(['"])([^'"]+)\1\s*\)/g, (_, _q, spec) => `__req(${visit(resolve(file, spec, root))})`);
    bodies[id] = `function (module, exports, __req) {\n${code}\n}`;
    return id;
  };
  visit(entry);
  return `// Bundled from ${path.relative(root, entry)} by web/tools/bundle-cjs.mjs.
(function () {
  'use strict';
  var defs = [${bodies.join(',\n')}];
  var cache = [];
  function __req(id) {
    if (cache[id]) return cache[id].exports;
    var module = { exports: {} };
    cache[id] = module;
    defs[id].call(module.exports, module, module.exports, __req);
    return module.exports;
  }
  window[${JSON.stringify(globalName)}] = __req(0);
})();
`;
}
