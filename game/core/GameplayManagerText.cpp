#include "game/core/FinalString.h"
#include "game/core/GameplayManager.h"

std::string GameplayManager::getfinalstring(const std::string& str) {
  const int sips = Draw(iMinSip, iMaxSip + 1);
  std::string text = str;
  HelperClass::ReplaceAllText(text, "{sips}", std::to_string(sips));

  HelperClass::FinalString final(*services().localization, *services().random);
  final.InputString = text;
  final.Value = sips;
  text = final.finalStr();

  const Roster empty;
  const Roster& roster = players ? *players : empty;
  const int count = static_cast<int>(roster.size());
  // A roster of one or none cannot name a second player: both names are the
  // one there is (or empty) instead of drawing forever or reading past the end.
  const bool inRange = iUserSelected >= 0 && iUserSelected < count;
  const std::string first = inRange ? roster[static_cast<std::size_t>(iUserSelected)] : std::string();
  HelperClass::ReplaceAllText(text, "{Player1}", first);

  int second = iUserSelected;
  if (count >= 2 && inRange) {
    do {
      second = Draw(0, count);
    } while (second == iUserSelected);
  } else if (count >= 2) {
    second = Draw(0, count);
  }
  const std::string secondName =
      (second >= 0 && second < count) ? roster[static_cast<std::size_t>(second)] : std::string();
  HelperClass::ReplaceAllText(text, "{Player2}", secondName);

  if (isDuel) {
    StartCoroutine(duelCanvasShow(first, secondName));
    currentduelcount = 0;
    duelturn = Draw(3, 6);
  }
  isDuel = false;
  return text;
}
