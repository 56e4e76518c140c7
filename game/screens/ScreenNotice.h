// A short message on a screen that goes by itself: why a tap was refused.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Engine.h"

class ScreenNotice {
 public:
  // How long a message stays, in seconds.
  static constexpr double kSeconds = 2.5;

  // box: a hidden label object of the screen ("objnotice"); nullptr shows nothing.
  void Attach(tovalo::GameObject* box) { box_ = box; }
  // Shows text until seconds after the last message; owner runs the wait.
  void Show(tovalo::Component& owner, const std::string& text, double seconds = kSeconds);
  // Shows the term's text in the current language.
  void ShowTerm(tovalo::Component& owner, const std::string& term);
  // The two team names: false, with the first empty field selected and the
  // message shown, while one is missing.
  bool TeamNamesGiven(tovalo::Component& owner, tovalo::InputField& team1, tovalo::InputField& team2);

 private:
  tovalo::Routine HideLater(std::uint64_t shown, double seconds);
  tovalo::GameObject* box_ = nullptr;
  std::uint64_t shown_ = 0;
};
