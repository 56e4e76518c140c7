#include <algorithm>

#include "game/core/FinalString.h"
#include "game/core/GameplayManager.h"

std::string GameplayManager::getfinalstring(const std::string& str) {
  // Stored bounds are taken as they are, but never drawn from inverted.
  const int lo = std::min(iMinSip, iMaxSip);
  const int hi = std::max(iMinSip, iMaxSip);
  const int sips = Draw(lo, hi + 1);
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
  // A stored roster may hold empty names ("Ann==Bob"); a card names that seat
  // "Player 2" rather than leaving a hole in its sentence.
  auto nameAt = [&](int i) {
    const std::string& n = roster[static_cast<std::size_t>(i)];
    if (!n.empty()) return n;
    return services().localization->Term("Player") + " " + std::to_string(i + 1);
  };
  const std::string first = inRange ? nameAt(iUserSelected) : std::string();
  HelperClass::ReplaceAllText(text, "{Player1}", first);

  int second = iUserSelected;
  if (count >= 2 && inRange) {
    do {
      second = Draw(0, count);
    } while (second == iUserSelected);
  } else if (count >= 2) {
    second = Draw(0, count);
  }
  const std::string secondName = (second >= 0 && second < count) ? nameAt(second) : std::string();
  HelperClass::ReplaceAllText(text, "{Player2}", secondName);

  if (isDuel) {
    StartCoroutine(duelCanvasShow(first, secondName));
    currentduelcount = 0;
    duelturn = Draw(3, 6);
  }
  isDuel = false;
  return text;
}
