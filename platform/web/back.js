// The browser's Back: one step back inside the game.
// While Back has something to do here (a screen past the roster, a panel or popup
// open), one history entry of the game's own sits above the page's. Back pops it
// and presses the control that steps back; Forward onto a step already taken is
// undone, so it never brings back a screen that is gone.

import { onFrameDone } from './frames.js';
import { press } from './presses.js';

/** @param {string} name */
function shownByName(name) {
  const el = /** @type {HTMLElement | null} */ (document.querySelector(`[data-name="${name}"]`));
  return el && el.isConnected && !el.hidden ? el : null;
}

// The control Back presses now; '' to stay put (the cards are on their way); null
// when Back may leave the page.
function backControl() {
  switch (document.body.dataset.screen) {
    case 'Player':
      if (shownByName('objownshared')) return 'btnownsharedno';
      if (shownByName('objowncards')) return 'btnownback';
      if (shownByName('objflags')) return 'btnlanguage';
      if (shownByName('objandroidratepopup')) return 'btnratepopupno';
      return null;
    case 'Level':
      return shownByName('objwaitloading') ? '' : 'btnback';
    case 'Gameover':
      if (shownByName('objrecap')) return 'btnrecapclose';
      return 'btngoback';
    case 'Gameplay': {
      if (shownByName('objconfirm')) return 'btnconfirmno';
      if (shownByName('objreportconfirm')) return 'btnreportcancel';
      if (shownByName('duelCanvas')) return 'btncloseduel';
      if (shownByName('moremodeScreen')) return 'btnmoreback';
      const bar = document.querySelector('[data-name="animbot"]');
      if (bar && bar.classList.contains('state-open')) return 'btnbot';
      return 'btnbacklevel';
    }
    default:
      return null;
  }
}

let stepHeld = false;
let stepsDropped = 0;
function syncHistory() {
  const want = backControl() !== null;
  if (want && !stepHeld) {
    history.pushState({ tovalo: 'step' }, '');
    stepHeld = true;
  } else if (!want && stepHeld && stepsDropped === 0) {
    stepHeld = false;
    stepsDropped += 1;
    history.back();
  }
}
// The entry is pushed again after a frame if there is still a step.
onFrameDone(syncHistory);

window.addEventListener('popstate', (e) => {
  if (stepsDropped > 0) {
    stepsDropped -= 1;
    return;
  }
  if (e.state && e.state.tovalo === 'step') {
    // Forward: onto a step the game has already taken back.
    stepHeld = true;
    syncHistory();
    return;
  }
  stepHeld = false;
  const name = backControl();
  const el = name ? shownByName(name) || /** @type {HTMLElement | null} */ (document.querySelector(`[data-name="${name}"]`)) : null;
  if (el) press(el);
  else syncHistory();
});
