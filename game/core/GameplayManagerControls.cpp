#include "game/core/GameplayManager.h"

using tovalo::HandlerArgs;
using tovalo::Routine;

void GameplayManager::RegisterHandlers() {
  Handler("clickNext", [this](const HandlerArgs&) { clickNext(); });
}

Routine GameplayManager::ShowHideChallenge(bool isShowAnim) {
  if (isShowAnim) {
    animcontent->SetBool("isShow", true);
    isShow = false;
    co_return;
  }
  animcontent->SetBool("isShow", false);
  clicknextButton->SetInteractable(false);
  co_await tovalo::WaitForSeconds(0.5);
  animcontent->SetBool("isShow", true);
  clicknextButton->SetInteractable(true);
}
