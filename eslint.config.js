// ESLint over the page's scripts, their build tools, the end-to-end tests and the
// browser benches: the recommended rules and a few more that catch real faults.
import js from "@eslint/js";
import globals from "globals";

const faults = {
  "no-unused-vars": ["error", { args: "after-used", caughtErrors: "none" }],
  eqeqeq: ["error", "smart"],
  "no-shadow": "error",
  "no-var": "error",
  "prefer-const": "error",
  "no-implicit-globals": "error",
  "no-self-compare": "error",
  "no-template-curly-in-string": "error",
  "no-unmodified-loop-condition": "error",
  "no-unreachable-loop": "error",
  "array-callback-return": "error",
};

export default [
  { ignores: ["build/", "build-*/", "node_modules/", "**/node_modules/", "fuzz-work/"] },
  js.configs.recommended,
  { rules: faults },
  {
    // The page and its worker: classic scripts in the browser.
    files: ["web/*.js"],
    languageOptions: { sourceType: "script", globals: { ...globals.browser } },
  },
  {
    // The page's modules, beside the platform's C++ half.
    files: ["platform/web/*.js"],
    languageOptions: { sourceType: "module", globals: { ...globals.browser } },
  },
  {
    // The worker's global scope is its own: its top-level functions are not the page's.
    files: ["web/sw.js"],
    languageOptions: { globals: { ...globals.serviceworker } },
    rules: { "no-implicit-globals": "off" },
  },
  {
    // Node scripts: the app's build steps, the end-to-end tests, the benches. The
    // functions they hand to the browser (page.evaluate) run in the page.
    files: ["**/*.mjs", "eslint.config.js"],
    languageOptions: { sourceType: "module", globals: { ...globals.node, ...globals.browser } },
  },
];
