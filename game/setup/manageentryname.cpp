/*
 * Carries out a roster row's delete control: error sound, save request, then removal of the row.
 */
#include "manageentryname.h"

#include "game/setup/PlayerManager.h"

manageentryname::manageentryname(tovalo::GameObject& owner) : Component(owner) {
  Handler("godelete", [this](const tovalo::HandlerArgs&) { godelete(); });
}

void manageentryname::godelete() {
  // Without the sound, deletion still goes on.
  if (tovalo::GameObject* sound = engine().Find("sounderror"); sound && sound->audio()) sound->audio()->Play();
  if (PlayerManager::instance) PlayerManager::instance->savePlayer();
  engine().Destroy(gameObject());
}
