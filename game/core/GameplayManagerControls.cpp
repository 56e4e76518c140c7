/*
 * Turns the presses and answers on the gameplay screen into steps of the game. RegisterHandlers
 * binds handler names to the methods below; a vote, a skip or a sent report does its own
 * bookkeeping for the card on screen and then hands over to clickNext. The ways out of the cards
 * meet in AskToLeave, which keeps the target in leaveFor_ until confirmleave acts on it. Changing
 * the category in mid-game runs through two coroutines that swap the panel and the orientation
 * behind a fade.
 */
#include <memory>
#include <utility>

#include "game/core/AppLinks.h"
#include "game/core/ChallengeVote.h"
#include "game/core/FinalString.h"
#include "engine/DateTime.h"
#include "game/core/GameplayManager.h"
#include "game/screens/MoreModeManager.h"

using tovalo::HandlerArgs;
using tovalo::Routine;

// The names are plain strings, so the compiler does not notice when one stops matching the layout.
void GameplayManager::RegisterHandlers() {
  Handler("clickNext", [this](const HandlerArgs&) { clickNext(); });
  Handler("clicklikedislike", [this](const HandlerArgs& a) {
    const std::string v = a.Text(0);
    if (v != "true" && v != "false")
      engine().ReportLayoutError("clicklikedislike wants true or false, got '" + v + "'");
    clicklikedislike(a.Bool(0));
  });
  Handler("clickskip", [this](const HandlerArgs&) { clickskip(); });
  Handler("clickreport", [this](const HandlerArgs&) { clickreport(); });
  Handler("confirmreport", [this](const HandlerArgs& a) { confirmreport(a.Bool(0)); });
  Handler("clickrate", [this](const HandlerArgs&) { clickrate(); });
  Handler("clickbot", [this](const HandlerArgs&) { clickbot(); });
  Handler("goback", [this](const HandlerArgs&) { goback(); });
  Handler("clickendgame", [this](const HandlerArgs&) { clickendgame(); });
  Handler("gobacklevel", [this](const HandlerArgs&) { gobacklevel(); });
  Handler("confirmleave", [this](const HandlerArgs& a) {
    const std::string v = a.Text(0);
    if (v != "true" && v != "false") engine().ReportLayoutError("confirmleave wants true or false, got '" + v + "'");
    confirmleave(a.Bool(0));
  });
  Handler("MoreMode", [this](const HandlerArgs&) { MoreMode(); });
  Handler("StartGameWhilePlaying", [this](const HandlerArgs& a) { StartGameWhilePlaying(a.Int(0)); });
  // The layout names the pictures' parent; the engine hands us its name.
  Handler("closeDuelPanel", [this](const HandlerArgs& a) { closeDuelPanel(&Require(a.Text(0))); });
}

// With true the card is shown at once and the coroutine ends without a wait. With false it is
// hidden for half a second and shown again, the next button being locked meanwhile; clickskip
// reads that lock, so a press in the gap counts no skip.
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

void GameplayManager::clicklikedislike(bool islike) {
  objlikedislike->SetActive(false);
  // The vote shows it was taken while the next card comes.
  // An own card never reaches the service (its controls are hidden; this holds all the same).
  if (!HelperClass::IsOwnCardId(chalengeCurrent.id)) {
    voteTaken_.Show(*this, services().localization->Term("Vote taken"), 1.2);
    ChallengeVote::Post(*services().web, islike, chalengeCurrent.id);
  }
  // The id and the text belong to the card voted on, so they are used before clickNext moves the
  // game on. A dislike is not passed to night_; a liked own card is, though it is never posted.
  if (islike) night_.Like(chalengeCurrent.id, tmpdare->text());
  clickNext();
}

void GameplayManager::clickskip() {
  // As next: not while the card is away, nor before the first one.
  if (listChalenge.empty() || !clicknextButton->interactable()) return;
  night_.Skip(tovalo::ToLocalSeconds(services().clock->Now()));
  clickNext();
}

void GameplayManager::clickreport() { objreportconfirm->SetActive(true); }

// A no closes the question and leaves the card where it is. A yes on an own card moves on without
// a post and without an entry in reported_.
void GameplayManager::confirmreport(bool send) {
  objreportconfirm->SetActive(false);
  if (!send) return;
  objlikedislike->SetActive(false);
  if (!HelperClass::IsOwnCardId(chalengeCurrent.id)) {
    ChallengeVote::PostReport(*services().web, chalengeCurrent.id);
    reported_.Add(iCategory, chalengeCurrent.id);
  }
  clickNext();
}

void GameplayManager::clickrate() { services().browser->OpenURL(AppLinks::StorePage); }

void GameplayManager::clickbot() { animbot->SetTrigger("switch"); }

void GameplayManager::goback() { AskToLeave("Player"); }

void GameplayManager::clickendgame() { AskToLeave("Gameover"); }

void GameplayManager::gobacklevel() { AskToLeave("Level"); }

void GameplayManager::AskToLeave(const std::string& screen) {
  tovalo::GameObject* panel = engine().Find("objconfirm");
  if (!panel) {
    // With no panel there is no answer to wait for, so no target is kept and the saved game is
    // dropped here.
    leaveFor_.clear();
    ForgetGame();
    engine().LoadScreen(screen);
    return;
  }
  leaveFor_ = screen;
  // "Gameover" gets the end game wording; "Player" and "Level" share the one for leaving.
  const bool ending = screen == "Gameover";
  auto& terms = *services().localization;
  if (tovalo::GameObject* title = engine().Find("txtconfirm"); title && title->label())
    title->label()->SetText(terms.Term(ending ? "End game question" : "Leave game question"));
  if (tovalo::GameObject* yes = engine().Find("txtconfirmyes"); yes && yes->label())
    yes->label()->SetText(terms.Term(ending ? "End game yes" : "Leave game yes"));
  panel->SetActive(true);
}

void GameplayManager::confirmleave(bool yes) {
  if (tovalo::GameObject* panel = engine().Find("objconfirm")) panel->SetActive(false);
  if (!yes || leaveFor_.empty()) return;
  ForgetGame();
  // The exchange empties leaveFor_ as it hands over the screen, so a second yes stops at the check
  // above instead of loading it again.
  engine().LoadScreen(std::exchange(leaveFor_, std::string()));
}

void GameplayManager::MoreMode() { StartCoroutine(delayMoreMode()); }

Routine GameplayManager::delayMoreMode() {
  if (fadeObj->animator()) fadeObj->animator()->Play("FadeIn");
  // The panel names the category now played.
  if (tovalo::GameObject* current = engine().Find("txtmorecurrent"); current && current->label()) {
    std::string text = services().localization->Term("Now playing");
    HelperClass::ReplaceAllText(text, "%category%", CategoryName());
    current->label()->SetText(text);
  }
  // The turn to portrait and the panel come half a second into the fade, not at the press.
  co_await tovalo::WaitForSeconds(0.5);
  engine().SetOrientation(tovalo::Orientation::Portrait);
  moremodeScreen->SetActive(true);
  // The panel takes over from the bottom bar: the cards come back with it closed.
  if (animbot->state() == "open") animbot->Play("closed");
  if (fadeObj->animator()) fadeObj->animator()->Play("FadeOut");
}

void GameplayManager::StartGameWhilePlaying(std::int32_t lvl) {
  // Level 0 goes straight to the reload: the panel's Back is not called and players stays as it
  // is. Level 2 calls Back but keeps players too; other levels replace it.
  if (lvl == 0) {
    StartCoroutine(delayStartInGame(0));
    return;
  }
  if (MoreModeManager* panel = moremodeScreen->GetComponent<MoreModeManager>())
    panel->Back();
  else
    engine().ReportLayoutError("moremodeScreen carries no MoreModeManager");
  if (lvl != 2) {
    // The stored roster, not the session's: with none stored the game goes on
    // with an empty roster, whose cards name nobody.
    auto roster = std::make_shared<Roster>();
    if (prefs().HasKey("brevoxplayers")) *roster = HelperClass::SplitText(prefs().GetString("brevoxplayers"), '=');
    players = roster;
  }
  StartCoroutine(delayStartInGame(lvl));
}

Routine GameplayManager::delayStartInGame(std::int32_t lvl) {
  // Emptied first, because the fade may lift before the new content is in and would show the old
  // card again.
  tmptitle->SetText("");
  tmpdare->SetText("");
  if (fadeObj->animator()) fadeObj->animator()->Play("FadeIn");
  co_await tovalo::WaitForSeconds(0.5);
  engine().SetOrientation(tovalo::Orientation::LandscapeLeft);
  AdjustLevelforServer(lvl);
  // Started but not awaited: the panel closes and the fade lifts while a download may still be
  // running. The level is set just before, so the load begins with it in place.
  StartCoroutine(ieLoadContent());
  moremodeScreen->SetActive(false);
  if (fadeObj->animator()) fadeObj->animator()->Play("FadeOut");
}
