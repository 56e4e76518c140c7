/*
 * Ties the names that layouts write in data-component to the C++ types built for them, through one
 * call that fills the registry it is given.
 */
#include "game/Components.h"

#include "game/core/GameplayManager.h"
#include "game/reminders/notif24h.h"
#include "game/screens/GameoverManager.h"
#include "game/screens/NightRecap.h"
#include "game/screens/LevelManager.h"
#include "game/screens/ManageSound.h"
#include "game/screens/ManageWarning.h"
#include "game/screens/MoreModeManager.h"
#include "game/screens/PlaySoundOnCreate.h"
#include "game/screens/managegameover.h"
#include "game/screens/managelg.h"
#include "game/setup/PlayerManager.h"
#include "game/setup/OwnCardsManager.h"
#include "game/setup/manageentryname.h"
#include "game/util/Screenshot.h"

// A new component needs its line here before a layout can name it. The string is the key, so
// changing one means changing the layouts that use it, while a type can be renamed freely if its
// string stays. OwnCardRow has no include of its own and comes in through a header above.
void RegisterGameComponents(tovalo::ComponentRegistry& registry) {
  registry.Add<GameplayManager>("GameplayManager");
  registry.Add<LevelManager>("LevelManager");
  registry.Add<PlayerManager>("PlayerManager");
  registry.Add<manageentryname>("manageentryname");
  registry.Add<MoreModeManager>("MoreModeManager");
  registry.Add<PlaySoundOnCreate>("PlaySoundOnCreate");
  registry.Add<GameoverManager>("GameoverManager");
  registry.Add<NightRecap>("NightRecap");
  registry.Add<managegameover>("managegameover");
  registry.Add<ManageSound>("ManageSound");
  registry.Add<managelg>("managelg");
  registry.Add<ManageWarning>("ManageWarning");
  registry.Add<notif24h>("notif24h");
  registry.Add<Screenshot>("Screenshot");
  registry.Add<OwnCardsManager>("OwnCardsManager");
  registry.Add<OwnCardRow>("OwnCardRow");
}
