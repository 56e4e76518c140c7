// The game-over carousel without the screen's orientation: for a layout that
// shows it wherever the orientation already is. Its way back and its category
// buttons are those of GameoverManager (there is no screen "main" to go back to,
// and a category button that did nothing would be a dead control).
#pragma once

#include "game/screens/GameoverBase.h"

class managegameover : public GameoverBase {
 public:
  using GameoverBase::GameoverBase;
};
