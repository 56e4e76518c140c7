// The "drink responsibly" panel: once confirmed it stays away for the rest of
// that calendar day.
#pragma once

#include <string>

#include "engine/Engine.h"

class ManageWarning : public tovalo::Component {
 public:
  explicit ManageWarning(tovalo::GameObject& owner);

  // Bound to the panel's confirm button.
  void clickok();

  // The local date as "yyyy-MM-dd".
  static std::string DayText(const tovalo::LocalDateTime& t);

 protected:
  void Start() override;

 private:
  void Remove();
};
