/*
 * Keeps the tally of who was asked to drink how much and picks the sip wording for a card. A
 * card's text passes HoldSipPhrase first; Deal then books the shares and returns the phrase that
 * belongs at the mark. Tally and player options are loaded on first need, and Deal, Skip and Like
 * store the tally right after changing it.
 */
#include "NightKeeper.h"

#include <algorithm>

#include "game/core/FinalString.h"

// The duel flag wins over the placeholders. Otherwise a single name, even just {Player2}, makes it
// the turn player's card.
CardAsks WhoIsAsked(std::string_view question, bool duel) {
  if (duel) return CardAsks::BothDuellists;
  const bool named =
      question.find("{Player1}") != std::string_view::npos || question.find("{Player2}") != std::string_view::npos;
  return named ? CardAsks::TurnPlayer : CardAsks::Everyone;
}

void NightKeeper::Load() {
  if (loaded_) return;
  loaded_ = true;
  tally_ = NightTally::Load(*prefs_);
  options_ = PlayerOptions::Load(*prefs_);
}

const NightTally& NightKeeper::tally() {
  Load();
  return tally_;
}

bool NightKeeper::Dry(std::string_view name) {
  Load();
  const PlayerOption o = options_.Get(name);
  // A limit of 0 means no limit. With a limit of 5, a player at 4 sips is not dry yet, one at 5
  // is.
  return o.sober || (o.limit > 0 && tally_.Sips(name) >= o.limit);
}

std::string NightKeeper::HoldSipPhrase(std::string question) const {
  HelperClass::ReplaceAllText(question, terms_->Term("Sip phrase"), kSipPhraseMark);
  return question;
}

std::string NightKeeper::Deal(std::string_view question, bool duel, std::int32_t sips,
                              const std::vector<std::string>& names, int turn, int second, std::int64_t now) {
  Load();
  const int count = static_cast<int>(names.size());
  auto seated = [&](int i) { return i >= 0 && i < count; };
  std::vector<int> asked;
  bool everyone = false;
  switch (WhoIsAsked(question, duel)) {
    case CardAsks::BothDuellists:
      if (seated(turn)) asked.push_back(turn);
      if (seated(second) && second != turn) asked.push_back(second);
      break;
    case CardAsks::TurnPlayer:
      if (seated(turn)) asked.push_back(turn);
      break;
    case CardAsks::Everyone:
      everyone = true;
      for (int i = 0; i < count; ++i) asked.push_back(i);
      break;
  }
  // One dry player softens the card for all it asks: in a duel with one sober player both shares
  // are soft. A card for everyone keeps the usual phrase, and just the dry players' shares are
  // soft.
  const bool soft = !everyone && std::any_of(asked.begin(), asked.end(), [&](int i) { return Dry(names[i]); });
  // A card without {sips} still books a share for those asked, with amount 0.
  const std::int32_t amount = question.find("{sips}") != std::string_view::npos ? std::max(sips, 0) : 0;
  std::vector<NightTally::Share> shares;
  shares.reserve(asked.size());
  for (int i : asked) shares.push_back(NightTally::Share{names[i], amount, soft || Dry(names[i])});
  // Counted after the Dry checks, so this card's own sips cannot make it soft.
  tally_.Count(std::move(shares), now);
  tally_.Store(*prefs_);
  const std::string phrase = terms_->Term("Sip phrase");
  const std::string wording = terms_->Term("Soft drink sips");
  return soft && !wording.empty() ? wording : phrase;
}

void NightKeeper::Skip(std::int64_t now) {
  Load();
  tally_.Skip(now);
  tally_.Store(*prefs_);
}

void NightKeeper::Like(std::int32_t id, std::string text) {
  Load();
  tally_.Like(id, std::move(text));
  tally_.Store(*prefs_);
}
