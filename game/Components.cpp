#include "game/Components.h"

#include "game/core/GameplayManager.h"

void RegisterGameComponents(tovalo::ComponentRegistry& registry) {
  registry.Add<GameplayManager>("GameplayManager");
}
