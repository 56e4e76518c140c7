#include "GameoverBase.h"

#include <memory>

#include "game/core/AppLinks.h"
#include "game/core/FinalString.h"
#include "game/core/GameData.h"
#include "game/screens/GameoverCarousel.h"

using tovalo::HandlerArgs;

GameoverBase::GameoverBase(tovalo::GameObject& owner) : Component(owner) {
  Handler("gonext", [this](const HandlerArgs&) { gonext(); });
  Handler("goprevious", [this](const HandlerArgs&) { goprevious(); });
  Handler("ClickLvlGameOver", [this](const HandlerArgs& a) { ClickLvlGameOver(a.Int(0)); });
  Handler("goback", [this](const HandlerArgs&) { goback(); });
  Handler("gorate", [this](const HandlerArgs&) { gorate(); });
  Handler("clickfacebook", [this](const HandlerArgs&) { clickfacebook(); });
}

void GameoverBase::Awake() {
  tovalo::GameObject& panels = Require("objs");
  objs.clear();
  for (std::size_t i = 0; i < panels.childCount(); ++i) objs.push_back(panels.child(i));
  // Panel 1 is shown at once and panel 0 never: two is the least that works.
  if (objs.size() < 2) engine().ReportLayoutError("objs needs at least two panels");
  txtexample = &RequireLabel("txtexample");
  wtf_title = &RequireLabel("wtf_title");
  tovalo::GameObject* one = engine().Find("inputteam1");
  tovalo::GameObject* two = engine().Find("inputteam2");
  inputteam1 = one ? one->input() : nullptr;
  inputteam2 = two ? two->input() : nullptr;
  // The teams of the last team game, ready to play again.
  const auto& teams = GameData::TeamNames();
  if (inputteam1 && inputteam2 && teams.size() == 2) {
    inputteam1->SetText(teams[0]);
    inputteam2->SetText(teams[1]);
  }
  notice_.Attach(engine().Find("objnotice"));
}

void GameoverBase::Start() {
  iPackToDisplay = 1;
  iExample = 1;
  ShowCorrectPack();
  nextExample();  // every switch flips the example: the screen opens on example 1
  wtf_title->SetText(services().localization->Term(GameData::Soft() ? "Cat1 soft" : "Cat1"));
}

void GameoverBase::Update() {
  // The comparison is strict: an example set at 10.0 s gives fnext 14.5, and the first frame later
  // than that replaces it.
  if (engine().time() > fnext) nextExample();
}

void GameoverBase::ShowCorrectPack() {
  // All panels are hidden first, so the one shown before needs no tracking and an index out of
  // range shows none.
  for (tovalo::GameObject* panel : objs) panel->SetActive(false);
  if (iPackToDisplay >= 0 && static_cast<std::size_t>(iPackToDisplay) < objs.size())
    objs[static_cast<std::size_t>(iPackToDisplay)]->SetActive(true);
  nextExample();
}

void GameoverBase::nextExample() {
  // The example number carries over between pages: going on from category 1, example 1, gives
  // category 2 with example 2, the term catexample22.
  iExample = GameoverCarousel::NextExample(iExample);
  fnext = static_cast<float>(engine().time() + GameoverCarousel::kExampleSeconds);
  txtexample->SetText(services().localization->Term(GameoverCarousel::ExampleTerm(iPackToDisplay, iExample)));
}

void GameoverBase::gonext() {
  // With four panels the pages run 1, 2, 3, then 1 again; goprevious goes from 1 straight to 3.
  iPackToDisplay = GameoverCarousel::NextPack(iPackToDisplay, static_cast<std::int32_t>(objs.size()));
  ShowCorrectPack();
}

void GameoverBase::goprevious() {
  iPackToDisplay = GameoverCarousel::PreviousPack(iPackToDisplay, static_cast<std::int32_t>(objs.size()));
  ShowCorrectPack();
}

void GameoverBase::ClickLvlGameOver(std::int32_t lvl) {
  // The gameplay screen starts the game from the session's category and roster:
  // two team names for the team category, the stored players for the others
  // (the session may still hold the teams of the game just ended).
  if (lvl == 2 && inputteam1 && inputteam2) {
    if (!notice_.TeamNamesGiven(*this, *inputteam1, *inputteam2)) return;
    GameData::PlayerList(std::make_shared<Roster>(Roster{inputteam1->text(), inputteam2->text()}));
    GameData::TeamNames({inputteam1->text(), inputteam2->text()});
  } else if (lvl != 2 && services().prefs->HasKey("brevoxplayers")) {
    GameData::PlayerList(
        std::make_shared<Roster>(HelperClass::SplitText(services().prefs->GetString("brevoxplayers"), '=')));
  }
  GameData::Category(lvl);
  engine().LoadScreen("Gameplay");
}

void GameoverBase::goback() { engine().LoadScreen("Player"); }

void GameoverBase::gorate() { services().browser->OpenURL(AppLinks::StorePage); }

void GameoverBase::clickfacebook() { services().browser->OpenURL(AppLinks::SocialPage); }
