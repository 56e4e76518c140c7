#include "game/Components.h"

#include "game/core/GameplayManager.h"
#include "game/screens/MoreModeManager.h"
#include "game/screens/PlaySoundOnCreate.h"

void RegisterGameComponents(tovalo::ComponentRegistry& registry) {
  registry.Add<GameplayManager>("GameplayManager");
  registry.Add<MoreModeManager>("MoreModeManager");
  registry.Add<PlaySoundOnCreate>("PlaySoundOnCreate");
}
