// The display: the orientation a screen wants (the page turned where the browser
// will not lock it) and whether the screen stays on.

let wantLandscape = false;

// ---- Orientation: turn the page where the browser will not lock it ----------------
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
    for (const p of /** @type {const} */ (['position', 'top', 'left', 'margin', 'width', 'height', 'transformOrigin', 'transform'])) b.style[p] = '';
  }
}
window.addEventListener('resize', turn);

/** @param {'portrait' | 'landscape-left'} orientation */
export function setOrientation(orientation) {
  document.body.dataset.orientation = orientation;
  wantLandscape = orientation !== 'portrait';
  const lock = screen.orientation && screen.orientation.lock;
  if (lock) {
    lock.call(screen.orientation, wantLandscape ? 'landscape-primary' : 'portrait-primary').then(turn, turn);
  }
  turn();
}

// Whether the screen shown asks to stay on (its layout's data-keep-awake): the
// page's wake lock (web/look.js) follows this attribute.
/** @param {boolean} on */
export function keepAwake(on) {
  document.body.toggleAttribute('data-keep-awake', on);
}
