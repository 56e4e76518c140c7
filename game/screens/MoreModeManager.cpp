/*
 * Switches a running game to the team game, or leaves the panel for the cards behind a fade. Each
 * public method first calls FindScreenObjects, so it works whether or not Awake has run.
 * PlayTeamMode hands the two names to the running GameplayManager and to GameData, then restarts
 * play in category 2.
 */
#include "MoreModeManager.h"

#include <memory>

#include "game/core/GameData.h"
#include "game/core/GameplayManager.h"

using tovalo::HandlerArgs;
using tovalo::Routine;

MoreModeManager::MoreModeManager(tovalo::GameObject& owner) : Component(owner) {
  Handler("PlayTeamMode", [this](const HandlerArgs&) { PlayTeamMode(); });
  Handler("Back", [this](const HandlerArgs&) { Back(); });
  Handler("ShowTeamNames", [this](const HandlerArgs&) { ShowTeamNames(); });
}

void MoreModeManager::FindScreenObjects() {
  if (found_) return;
  // Set before the lookups, so they are made once, whichever method comes first.
  found_ = true;
  inputteam1 = &RequireInput("inputteam1");
  inputteam2 = &RequireInput("inputteam2");
  teamnameobj = &Require("teamnameobj");
  fadeObj = &Require("fadeObj");
  wtf_title = &RequireLabel("wtf_title");
  notice_.Attach(engine().Find("objnotice"));
  if (!fadeObj->animator()) engine().ReportLayoutError("object 'fadeObj' has no animator");
}

void MoreModeManager::Awake() { FindScreenObjects(); }

void MoreModeManager::Start() {
  wtf_title->SetText(services().localization->Term(GameData::Soft() ? "Cat1 soft" : "Cat1"));
}

void MoreModeManager::Fade(const char* state) {
  if (fadeObj->animator()) fadeObj->animator()->Play(state);
}

void MoreModeManager::ShowTeamNames() {
  FindScreenObjects();
  teamnameobj->SetActive(true);
}

void MoreModeManager::PlayTeamMode() {
  FindScreenObjects();
  if (!notice_.TeamNamesGiven(*this, *inputteam1, *inputteam2)) return;
  GameplayManager* game = GameplayManager::instance;
  if (!game) {
    Log("team mode: no running game");
    return;
  }
  // Only the running game's roster: the session's players come back with the next game.
  game->players = std::make_shared<Roster>(Roster{inputteam1->text(), inputteam2->text()});
  GameData::TeamNames({inputteam1->text(), inputteam2->text()});
  // The fields are emptied only after both rosters have copied their text; the next team game
  // starts with blank names.
  inputteam1->SetText("");
  inputteam2->SetText("");
  teamnameobj->SetActive(false);
  // Comes last: the game must already hold the two team names as its players when category 2
  // starts.
  game->StartGameWhilePlaying(2);
}

void MoreModeManager::Back() {
  FindScreenObjects();
  StartCoroutine(delayBack());
}

Routine MoreModeManager::delayBack() {
  Fade("FadeIn");
  // Leaves FadeIn half a second before the panel goes and the orientation changes; FadeOut then
  // starts in the same step.
  co_await tovalo::WaitForSeconds(0.5);
  gameObject().SetActive(false);
  engine().SetOrientation(tovalo::Orientation::LandscapeLeft);
  Fade("FadeOut");
}
