// One row of the roster: the name it stands for and its delete control.
#pragma once

#include <string>

#include "engine/Engine.h"

class manageentryname : public tovalo::Component {
 public:
  explicit manageentryname(tovalo::GameObject& owner);

  // The roster is rebuilt from this, never from the row's label.
  std::string Name;

  void Init(const std::string& n) { Name = n; }
  void godelete();
};
