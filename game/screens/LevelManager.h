// Controller of the "Level" screen: picks the category (two team names for the
// team category) and opens the cards after the waiting indicator.
#pragma once

#include <cstdint>

#include "engine/Engine.h"
#include "game/screens/ScreenNotice.h"

class LevelManager : public tovalo::Component {
 public:
  explicit LevelManager(tovalo::GameObject& owner);

  // ---- Fields, in the order the game knows them ----
  tovalo::InputField* inputteam1 = nullptr;
  tovalo::InputField* inputteam2 = nullptr;
  tovalo::Label* wtf_title = nullptr;
  tovalo::GameObject* objwaitloading = nullptr;
  // The first game start of a run waits longest; later ones in the same run do not.
  static inline bool isloadedcontent = false;
  tovalo::AudioSource* soundbtn = nullptr;
  tovalo::AudioSource* soundbigbtn = nullptr;
  tovalo::AudioSource* sounderror = nullptr;

  void clicklevel(std::int32_t val);
  void BackToPlayer();

 protected:
  void Awake() override;

 private:
  void startGameCategory(std::int32_t val);
  tovalo::Routine ieStartingGame(std::int32_t val);
  void SetSoftWord();
  ScreenNotice notice_;  // why a team game was refused
};
