// The group's own cards in play. OwnCardStore keeps them in the preferences
// ("owncards", the next number under "owncardsnext", the mix switch under
// "owncardsmix"); OwnCardDeck deals them, as a category of their own or mixed
// into the category played, one every few cards. They count for the no-repeat
// rule in done lists of their own category (kOwnCategory), so a card of theirs
// does not come again until all of them have come round.
#pragma once

#include <string>
#include <vector>

#include "engine/Services.h"
#include "game/content/Chalenge.h"
#include "game/content/OwnCards.h"
#include "game/core/DoneList.h"

class OwnCardStore {
 public:
  explicit OwnCardStore(tovalo::PreferenceStore& prefs) : prefs_(&prefs) {}

  // What is stored; a stored text that does not read back gives no cards.
  std::vector<HelperClass::OwnCard> Load() const;
  // Writes the cards; false when the storage did not keep them (they stay for
  // the session all the same: the store holds them in memory).
  bool Save(const std::vector<HelperClass::OwnCard>& cards);
  std::int32_t NextNumber() const;
  bool Mixed() const { return prefs_->GetInt("owncardsmix") == 1; }
  bool SetMixed(bool on);

 private:
  tovalo::PreferenceStore* prefs_;
};

class OwnCardDeck {
 public:
  using Chalenge = HelperClass::Chalenge;

  explicit OwnCardDeck(tovalo::PreferenceStore& prefs) : prefs_(&prefs) {}

  // The stored cards as challenges headed by title, sorted the way a download
  // sorts (a duel form goes with the duels).
  static void Read(tovalo::PreferenceStore& prefs, const std::string& title, std::vector<Chalenge>& normal,
                   std::vector<Chalenge>& duels);

  // A new deal for a game in category `category` (a server number): the cards are
  // mixed in when the switch is on and the category is not their own. Draws only
  // when there is something to mix in.
  void Deal(std::int32_t category, const std::string& title, tovalo::Random& random);
  bool mixing() const { return !cards_.empty(); }

  // A normal turn of a mixed game: the own card it deals (recorded as shown), or
  // nullptr when this turn is the category's.
  const Chalenge* Turn(tovalo::Random& random);

  // The category's cards have all come round: the own ones begin again too,
  // once they have all been dealt.
  void NewRound();

 private:
  DoneList& DoneFor(const Chalenge& c) { return HelperClass::IsOwnCardId(c.id) && IsDuel(c) ? duelDone_ : normalDone_; }
  static bool IsDuel(const Chalenge& c);
  bool AllDealt();

  tovalo::PreferenceStore* prefs_;
  std::vector<Chalenge> cards_;
  DoneList normalDone_{*prefs_, "listquestiondone_qv"};
  DoneList duelDone_{*prefs_, "duelchallengedone"};
  int since_ = 0;
  int gap_ = 0;
};
