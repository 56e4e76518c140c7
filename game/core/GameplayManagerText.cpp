#include "engine/DateTime.h"
#include "game/core/FinalString.h"
#include "game/core/GameplayManager.h"
#include "game/setup/SipRange.h"

std::string GameplayManager::getfinalstring(const std::string& str) {
  // Stored bounds are taken as they are, but drawn from in order and within the range.
  const SipRange::DrawBounds bounds = SipRange::BoundsForDraw(iMinSip, iMaxSip);
  const int sips = Draw(bounds.lo, bounds.hi);
  // The sip phrase waits for the card's wording, known once both names are.
  std::string text = night_.HoldSipPhrase(str);
  auto finish = [&](std::string t) {
    HelperClass::ReplaceAllText(t, "{sips}", std::to_string(sips));
    HelperClass::FinalString final(*services().localization, *services().random);
    final.InputString = std::move(t);
    final.Value = sips;
    return final.finalStr();
  };
  text = finish(std::move(text));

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
  // A name goes in as plain text: its tags, placeholders and direction stay its own.
  const std::string first = tovalo::PlainRun(inRange ? nameAt(iUserSelected) : std::string());

  int second = iUserSelected;
  if (count >= 2 && inRange) {
    do {
      second = Draw(0, count);
    } while (second == iUserSelected);
  } else if (count >= 2) {
    second = Draw(0, count);
  }
  const std::string secondName = tovalo::PlainRun((second >= 0 && second < count) ? nameAt(second) : std::string());
  std::vector<std::string> names;
  names.reserve(roster.size());
  for (int i = 0; i < count; ++i) names.push_back(nameAt(i));
  HelperClass::ReplaceAllText(text, NightKeeper::kSipPhraseMark,
                              finish(night_.Deal(str, isDuel, sips, names, iUserSelected, second,
                                                 tovalo::ToLocalSeconds(services().clock->Now()))));
  // Both at once, so that a "{Player2}" inside the first name stays as typed.
  text = HelperClass::ReplaceNames(text, first, secondName);

  if (isDuel) {
    StartCoroutine(duelCanvasShow(first, secondName));
    currentduelcount = 0;
    duelturn = Draw(3, 6);
  }
  isDuel = false;
  return text;
}
