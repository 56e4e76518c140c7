/*
 * Shows and closes the duel intro. getfinalstring starts duelCanvasShow with both names; it picks
 * a picture other than the last, labels it and plays its sound and animation. closeDuelPanel
 * clears the lines and pictures, while delayTime plays the closing animation before hiding the
 * canvas.
 */
#include "game/core/GameplayManager.h"

using tovalo::Color;
using tovalo::GameObject;
using tovalo::Routine;

Routine GameplayManager::duelCanvasShow(std::string player1, std::string player2) {
  duelBlackLineTop->SetColor(Color{0, 0, 0, 1});
  duelBlackLineBottom->SetColor(Color{0, 0, 0, 1});

  const int pictures = static_cast<int>(duelPictureArray.size());
  // With fewer than two pictures there is nothing to alternate with.
  int index = pictures > 0 ? 0 : -1;
  // With a single picture the loop would never end, as each draw would equal the previous index.
  if (pictures >= 2) {
    do {
      index = Draw(0, pictures);
    } while (index == introDuelIndex);
  }
  introDuelIndex = index;

  GameObject* picture = index >= 0 ? duelPictureArray[static_cast<std::size_t>(index)] : nullptr;
  if (picture) {
    GameObject* one = picture->FindChild("player1");
    GameObject* two = picture->FindChild("player2");
    if (one && two && one->label() && two->label()) {
      one->label()->SetText(player1);
      two->label()->SetText(player2);
    }
  }
  duelCanvas->SetActive(true);
  if (picture) picture->SetActive(true);

  struct Intro {
    const char* state;
    std::size_t sound;
  };
  static constexpr Intro kIntros[] = {{"duelImage1", 0}, {"duelImage2", 0}, {"duelImage3", 1}, {"duelImage4", 2}};
  // Sounds are shared: picture index 1 plays "duelImage2" with sound 0, and index 3 plays
  // "duelImage4" with sound 2. A picture beyond the table or a missing sound skips both sound and
  // animation.
  if (index >= 0 && index < 4 && kIntros[index].sound < duelIntroSound.size()) {
    engine().Instantiate(*duelIntroSound[kIntros[index].sound], duelCanvas);
    if (duelPanelAnimator) duelPanelAnimator->Play(kIntros[index].state);
  } else {
    Log("object name is not correct");
  }
  co_await tovalo::WaitForNextFrame();
}

void GameplayManager::closeDuelPanel(GameObject* duelImageParent) {
  duelBlackLineTop->SetColor(Color{1, 1, 1, 0});
  duelBlackLineBottom->SetColor(Color{1, 1, 1, 0});
  StartCoroutine(delayTime(0.3f));
  if (!duelImageParent) return;
  // Otherwise this picture would still be visible behind the next duel's.
  for (std::size_t i = 0; i < duelImageParent->childCount(); ++i) duelImageParent->child(i)->SetActive(false);
}

Routine GameplayManager::delayTime(float delaytime) {
  // The panel's animator is only taken when a download starts; a close before
  // that still has the panel's own one to play on.
  tovalo::Animator* panel = duelPanelAnimator ? duelPanelAnimator : duelCanvas->animator();
  if (panel) panel->Play("closeDuelPanel");
  co_await tovalo::WaitForSeconds(delaytime);
  // Hidden only after the wait, so the closing animation can be seen.
  duelCanvas->SetActive(false);
}
