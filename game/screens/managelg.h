// The language picker: a button with the current language's flag that opens
// the list of flags; a chosen flag makes its language current and reloads
// "Player" so that every text is built again.
#pragma once

#include <string>
#include <string_view>

#include "engine/Engine.h"

class managelg : public tovalo::Component {
 public:
  explicit managelg(tovalo::GameObject& owner);

  tovalo::GameObject* objflags = nullptr;  // the list of flag buttons

  // Bound to the flag button: shows or hides the list.
  void click();
  // Bound to each flag with its language's name ("English", "French", ...).
  void clicklg(const std::string& val);

  // The picture of a language's flag: "flag/" + its term "flagname", under assets.
  static std::string FlagPicture(std::string_view flagname);

 protected:
  void Awake() override;
  void Start() override;
  // A language that arrives while the list is open joins it.
  void Update() override;

 private:
  // Shows the flags of the languages the localization has set up, hides the rest.
  void OfferKnownLanguages();
  // Whether the screen's list of flags ships a picture at this path.
  bool HasPicture(const std::string& picture) const;

  std::size_t offered_ = 0;  // how many languages the list was last built from
};
