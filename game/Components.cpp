#include "game/Components.h"

#include "game/core/GameplayManager.h"
#include "game/screens/LevelManager.h"
#include "game/screens/MoreModeManager.h"
#include "game/screens/PlaySoundOnCreate.h"
#include "game/setup/PlayerManager.h"
#include "game/setup/manageentryname.h"

void RegisterGameComponents(tovalo::ComponentRegistry& registry) {
  registry.Add<GameplayManager>("GameplayManager");
  registry.Add<LevelManager>("LevelManager");
  registry.Add<PlayerManager>("PlayerManager");
  registry.Add<manageentryname>("manageentryname");
  registry.Add<MoreModeManager>("MoreModeManager");
  registry.Add<PlaySoundOnCreate>("PlaySoundOnCreate");
}
