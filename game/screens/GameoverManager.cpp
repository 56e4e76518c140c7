/*
 * Turns the screen to portrait, then runs the shared carousel setup.
 */
#include "GameoverManager.h"

void GameoverManager::Awake() {
  engine().SetOrientation(tovalo::Orientation::Portrait);
  GameoverBase::Awake();
}
