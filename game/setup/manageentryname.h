// One row of the roster: the name it stands for, its delete control, and how
// that player plays tonight (no alcohol, a limit of sips).
#pragma once

#include <string>

#include "engine/Engine.h"
#include "game/setup/PlayerOptions.h"

class manageentryname : public tovalo::Component {
 public:
  explicit manageentryname(tovalo::GameObject& owner);

  // The roster is rebuilt from this, never from the row's label.
  std::string Name;
  PlayerOption option;

  void Init(const std::string& n) { Name = n; }
  void godelete();
  // The row's "no alcohol" toggle.
  void togglesober();
  // The end of an edit of the row's limit field: empty for none, else 1..99.
  void changelimit();
  // Shows option on the row's controls.
  void ShowOption(const PlayerOption& o);
};
