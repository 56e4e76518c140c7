// Controller of the more-modes panel over the gameplay screen: the team game
// and the way back to the cards.
#pragma once

#include "engine/Engine.h"
#include "game/screens/ScreenNotice.h"

class MoreModeManager : public tovalo::Component {
 public:
  explicit MoreModeManager(tovalo::GameObject& owner);

  tovalo::InputField* inputteam1 = nullptr;
  tovalo::InputField* inputteam2 = nullptr;
  tovalo::GameObject* teamnameobj = nullptr;
  tovalo::GameObject* fadeObj = nullptr;
  tovalo::Label* wtf_title = nullptr;

  void PlayTeamMode();
  void Back();
  // The panel's team entry: shows the team-name fields.
  void ShowTeamNames();

 protected:
  void Awake() override;
  void Start() override;

 private:
  tovalo::Routine delayBack();
  // Back can be called by the gameplay controller before the panel was ever
  // shown (and so before Awake); the objects are looked up on first need.
  void FindScreenObjects();
  void Fade(const char* state);

  bool found_ = false;
  ScreenNotice notice_;  // why a team game was refused
};
