// Controller of the "Gameover" screen (portrait).
#pragma once

#include "game/screens/GameoverBase.h"

class GameoverManager : public GameoverBase {
 public:
  using GameoverBase::GameoverBase;

 protected:
  void Awake() override;
};
