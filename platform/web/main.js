// The page side of the app: loads the game (WebAssembly), hands it the
// layouts and languages, and carries out what it asks of the browser through
// window.tovaloHost. Every text the game, a player or the service supplies is
// put on the page as text nodes, never parsed as markup.
// The page's entry module (index.html); each concern is a module of its own here,
// beside the C++ half of the platform.

import './back.js';
import './fields.js';
import { host } from './host.js';
import { boot } from './start.js';

window.tovaloHost = host;
boot();
