/*
 * Ties a roster row's named handlers to its delete, toggle and limit actions. Both edits change a
 * copy of the option and pass it through ShowOption, which stores and displays it. The stored
 * option then goes to PlayerManager under Name.
 */
#include "manageentryname.h"

#include "game/setup/PlayerManager.h"

manageentryname::manageentryname(tovalo::GameObject& owner) : Component(owner) {
  Handler("godelete", [this](const tovalo::HandlerArgs&) { godelete(); });
  Handler("togglesober", [this](const tovalo::HandlerArgs&) { togglesober(); });
  Handler("changelimit", [this](const tovalo::HandlerArgs&) { changelimit(); });
}

void manageentryname::godelete() {
  if (tovalo::GameObject* sound = engine().Find("sounderror"); sound && sound->audio()) sound->audio()->Play();
  if (PlayerManager::instance) PlayerManager::instance->savePlayer();
  engine().Destroy(gameObject());
}

void manageentryname::ShowOption(const PlayerOption& o) {
  // Stored before the controls are looked up, so a row lacking either one still keeps the option.
  // changelimit may pass option itself, and that self-assignment changes nothing.
  option = o;
  if (tovalo::GameObject* b = gameObject().FindDescendant("btnsober"); b && b->button())
    b->button()->SetPressed(o.sober);
  // A limit of 0 or less means none and shows as an empty field.
  if (tovalo::GameObject* f = gameObject().FindDescendant("inputlimit"); f && f->input())
    f->input()->SetText(o.limit > 0 ? std::to_string(o.limit) : std::string());
}

void manageentryname::togglesober() {
  PlayerOption o = option;
  o.sober = !o.sober;
  ShowOption(o);
  if (PlayerManager::instance) PlayerManager::instance->SetPlayerOption(Name, option);
}

void manageentryname::changelimit() {
  tovalo::GameObject* f = gameObject().FindDescendant("inputlimit");
  if (!f || !f->input()) return;
  std::optional<std::int32_t> limit = PlayerOptions::ReadLimit(f->input()->text());
  if (!limit) {
    // Not a limit: the field shows the one kept, and says what it takes.
    ShowOption(option);
    if (PlayerManager::instance) PlayerManager::instance->RefuseLimit();
    return;
  }
  PlayerOption o = option;
  o.limit = *limit;
  ShowOption(o);
  if (PlayerManager::instance) PlayerManager::instance->SetPlayerOption(Name, option);
}
