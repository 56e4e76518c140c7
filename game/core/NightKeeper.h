// Who a card asks, in which wording, and the night's tally of it.
//
// Who is asked is read off the card's markup: {Player1} is the player whose
// turn it is and {Player2} the other one drawn. A duel asks both duellists;
// any other card that names a player asks the turn's player (a {Player2} on it
// guesses, judges or hands out); a card that names nobody asks everyone. The
// amount asked is the card's sip amount, once per card, when the card holds
// "{sips}".
//
// A player who drinks no alcohol, or has reached their limit for the night, is
// dry. A card that asks a dry player (on a duel: either duellist) has its sip
// phrase, the language's "Sip phrase", in the language's "Soft drink sips"
// wording instead, inflected as the sip word is, so the card still plays. A
// card for everyone keeps its wording: the dry ones drink theirs soft.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Services.h"
#include "game/core/GameData.h"
#include "game/core/NightTally.h"
#include "game/setup/PlayerOptions.h"

enum class CardAsks { TurnPlayer, BothDuellists, Everyone };

CardAsks WhoIsAsked(std::string_view question, bool duel);

class NightKeeper {
 public:
  // Stands where the sip phrase was until the card's wording is known.
  static constexpr std::string_view kSipPhraseMark = "{\x01sip phrase}";

  NightKeeper(tovalo::PreferenceStore& prefs, const tovalo::Localization& terms) : prefs_(&prefs), terms_(&terms) {}

  // The question with the language's sip phrase held out by kSipPhraseMark.
  std::string HoldSipPhrase(std::string question) const;
  // Counts the card in the night's tally and gives the phrase to put where the
  // mark is: the sip phrase, or its soft-drink wording (both still holding
  // "{sips}" and the language's markers). names[i] is the name of seat i.
  std::string Deal(std::string_view question, bool duel, std::int32_t sips, const std::vector<std::string>& names,
                   int turn, int second, std::int64_t now);
  void Skip(std::int64_t now);
  void Like(std::int32_t id, std::string text);

  // No alcohol, or the limit reached.
  bool Dry(std::string_view name);
  const NightTally& tally();

 private:
  void Load();

  tovalo::PreferenceStore* prefs_;
  const tovalo::Localization* terms_;
  bool loaded_ = false;
  NightTally tally_;
  PlayerOptions options_;
};
