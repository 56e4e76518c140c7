/*
 * The store reads and writes the cards, while the deck copies them into one shuffled list at Deal
 * and hands them out from Turn. Two counters pace it: turns since the last own card, and the gap
 * to reach. What has been dealt lives in the done lists, so it carries over from one game to the
 * next.
 */
#include "OwnCardDeck.h"

#include "game/content/CardCheck.h"

using HelperClass::OwnCard;

namespace {
constexpr const char* kCardsKey = "owncards";
constexpr const char* kNextKey = "owncardsnext";
// Mixed() in the header spells this key out itself, so the two must change together.
constexpr const char* kMixKey = "owncardsmix";
}  // namespace

std::vector<OwnCard> OwnCardStore::Load() const {
  if (!prefs_->HasKey(kCardsKey)) return {};
  return HelperClass::DecodeOwnCards(prefs_->GetString(kCardsKey)).cards;
}

bool OwnCardStore::Save(const std::vector<OwnCard>& cards) {
  std::int32_t next = NextNumber();
  // The number never goes down, so a deleted card's number is not given out again: with 6 stored
  // and cards 1 to 3 left, it stays 6.
  for (const OwnCard& c : cards) next = std::max(next, c.number + 1);
  prefs_->SetInt(kNextKey, next);
  if (cards.empty())
    prefs_->DeleteKey(kCardsKey);
  else
    prefs_->SetString(kCardsKey, HelperClass::EncodeOwnCards(cards));
  return prefs_->Kept(kCardsKey) && prefs_->Kept(kNextKey);
}

std::int32_t OwnCardStore::NextNumber() const { return std::max(1, prefs_->GetInt(kNextKey)); }

bool OwnCardStore::SetMixed(bool on) {
  prefs_->SetInt(kMixKey, on ? 1 : 0);
  return prefs_->Kept(kMixKey);
}

bool OwnCardDeck::IsDuel(const Chalenge& c) { return HelperClass::IsDuelText(c.question); }

void OwnCardDeck::Read(tovalo::PreferenceStore& prefs, const std::string& title, std::vector<Chalenge>& normal,
                       std::vector<Chalenge>& duels) {
  for (const OwnCard& card : OwnCardStore(prefs).Load()) {
    Chalenge c{HelperClass::OwnCardId(card.number), 0, title, card.text};
    (IsDuel(c) ? duels : normal).push_back(std::move(c));
  }
}

void OwnCardDeck::Deal(std::int32_t category, const std::string& title, tovalo::Random& random) {
  cards_.clear();
  // Fresh indexes: the gameplay's own done lists may have written these keys.
  normalDone_ = DoneList(*prefs_, "listquestiondone_qv");
  duelDone_ = DoneList(*prefs_, "duelchallengedone");
  if (category == HelperClass::kOwnCategory || !OwnCardStore(*prefs_).Mixed()) return;
  std::vector<Chalenge> duels;
  Read(*prefs_, title, cards_, duels);
  cards_.insert(cards_.end(), duels.begin(), duels.end());
  if (cards_.empty()) return;
  // Earlier games may have dealt every card already; without this the deck would then have nothing
  // to give.
  NewRound();
  for (int i = 0, n = static_cast<int>(cards_.size()); i + 1 < n; ++i) std::swap(cards_[i], cards_[random.Range(i, n)]);
  since_ = 0;
  gap_ = random.Range(1, 4);
}

bool OwnCardDeck::AllDealt() {
  for (const Chalenge& c : cards_)
    if (!DoneFor(c).Contains(HelperClass::kOwnCategory, c.id)) return false;
  return true;
}

void OwnCardDeck::NewRound() {
  if (cards_.empty() || !AllDealt()) return;
  normalDone_.Clear(HelperClass::kOwnCategory);
  duelDone_.Clear(HelperClass::kOwnCategory);
}

const OwnCardDeck::Chalenge* OwnCardDeck::Turn(tovalo::Random& random) {
  // With a gap of 3, two turns go to the category and the third deals an own card.
  if (cards_.empty() || ++since_ < gap_) return nullptr;
  for (const Chalenge& c : cards_) {
    DoneList& done = DoneFor(c);
    if (done.Contains(HelperClass::kOwnCategory, c.id)) continue;
    done.Add(HelperClass::kOwnCategory, c.id);
    since_ = 0;
    gap_ = random.Range(2, 5);
    // Points into cards_, so it holds only until the next Deal.
    return &c;
  }
  return nullptr;  // all dealt: they wait for the category's next round
}
