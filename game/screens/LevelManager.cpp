/*
 * Turns a tap on a category into a running game: the choice goes into GameData, the team category
 * also stores its two names as roster and teams, and a coroutine shows the waiting indicator
 * before it loads "Gameplay". A refused team game stops before the sound and the coroutine. Awake
 * has to run before a tap arrives, since the handlers use the objects it looks up.
 */
#include "LevelManager.h"

#include "game/core/OwnCardDeck.h"

#include <memory>

#include "game/core/GameData.h"

using tovalo::HandlerArgs;
using tovalo::Routine;

LevelManager::LevelManager(tovalo::GameObject& owner) : Component(owner) {
  Handler("clicklevel", [this](const HandlerArgs& a) {
    // The two reads differ only in their fallback: a value that is no number gives -1 and -2 and
    // is reported, while "3" gives 3 twice.
    if (a.values.size() != 1 || a.Int(0, -1) != a.Int(0, -2))
      engine().ReportLayoutError("clicklevel wants a category number, got '" + a.Text(0) + "'");
    clicklevel(a.Int(0));
  });
  Handler("BackToPlayer", [this](const HandlerArgs&) { BackToPlayer(); });
}

void LevelManager::Awake() {
  inputteam1 = &RequireInput("inputteam1");
  inputteam2 = &RequireInput("inputteam2");
  wtf_title = &RequireLabel("wtf_title");
  objwaitloading = &Require("objwaitloading");
  soundbtn = &RequireAudio("soundbtn");
  soundbigbtn = &RequireAudio("soundbigbtn");
  sounderror = &RequireAudio("sounderror");
  notice_.Attach(engine().Find("objnotice"));

  SetSoftWord();
  // The group's own cards are a category once there are some.
  if (tovalo::GameObject* own = engine().Find("btnlevel5"))
    own->SetActive(!OwnCardStore(*services().prefs).Load().empty());
  engine().SetOrientation(tovalo::Orientation::Portrait);
}

void LevelManager::SetSoftWord() {
  wtf_title->SetText(services().localization->Term(GameData::Soft() ? "Cat1 soft" : "Cat1"));
}

void LevelManager::clicklevel(std::int32_t val) {
  GameData::Category(val);
  startGameCategory(val);
}

void LevelManager::startGameCategory(std::int32_t val) {
  if (val == 2) {
    if (!notice_.TeamNamesGiven(*this, *inputteam1, *inputteam2)) return;
    GameData::PlayerList(std::make_shared<Roster>(Roster{inputteam1->text(), inputteam2->text()}));
    GameData::TeamNames({inputteam1->text(), inputteam2->text()});
  }
  soundbigbtn->Play();
  StartCoroutine(ieStartingGame(val));
}

Routine LevelManager::ieStartingGame(std::int32_t) {
  objwaitloading->SetActive(true);
  int i = 0;
  // The first start runs eight waits of 0.3 s, about 2.4 s. Once isloadedcontent is set, i jumps
  // to 1000 after one wait, so later starts take 0.3 s.
  do {
    co_await tovalo::WaitForSeconds(0.3);
    if (isloadedcontent)
      i = 1000;
    else
      ++i;
  } while (i < 8);
  isloadedcontent = true;
  engine().LoadScreen("Gameplay");
  objwaitloading->SetActive(false);
}

void LevelManager::BackToPlayer() { engine().LoadScreen("Player"); }
