/*
 * Dealing a card adds its shares to the players' totals and holds on to them, so that a skip can
 * take them back. Both pass through the same clock step, so time counts even for a skipped card.
 * Encode and Decode turn the record into lines and back, and must keep the same field order. The
 * changing methods touch memory only; nothing reaches the preferences until Store is called.
 */
#include "NightTally.h"

#include <algorithm>

#include "game/core/StoredLines.h"

namespace {
constexpr std::string_view kHeader = "tovalo-night-1";
// A card's text is kept for the recap; a longer one is damage.
constexpr std::size_t kMaxEntries = 10000;
}  // namespace

// A size that differs from the list's triggers the rebuild, as after Decode, which fills players
// but not the index. A name changed in place would go unnoticed, since the sizes still agree.
void NightTally::Reindex() const {
  if (index_.size() == players.size()) return;
  index_.clear();
  for (std::size_t i = 0; i < players.size(); ++i) index_.emplace(players[i].name, i);
}

const NightTally::Player* NightTally::Find(std::string_view name) const {
  Reindex();
  auto it = index_.find(std::string(name));
  return it == index_.end() ? nullptr : &players[it->second];
}

std::int32_t NightTally::Sips(std::string_view name) const {
  const Player* p = Find(name);
  return p ? p->sips : 0;
}

// The reference points into players and may dangle once another new name is added, so use it
// before calling At again.
NightTally::Player& NightTally::At(std::string_view name) {
  Reindex();
  auto [it, added] = index_.emplace(std::string(name), players.size());
  if (added) players.push_back(Player{std::string(name), 0, 0});
  return players[it->second];
}

void NightTally::Tick(std::int64_t now) {
  // With the limit of 900 seconds, a gap of 900 adds 900 and one of 901 adds nothing. A clock set
  // back adds nothing either, but the next gap is measured from it.
  if (lastCardAt != 0 && now >= lastCardAt && now - lastCardAt <= kMaxGapSeconds) playedSeconds += now - lastCardAt;
  lastCardAt = now;
}

void NightTally::Count(std::vector<Share> shares, std::int64_t now) {
  Tick(now);
  ++cards;
  for (const Share& s : shares) {
    Player& p = At(s.name);
    (s.soft ? p.soft : p.sips) += s.sips;
  }
  onScreen = std::move(shares);
}

void NightTally::Skip(std::int64_t now) {
  Tick(now);
  for (const Share& s : onScreen) {
    Player& p = At(s.name);
    std::int32_t& n = s.soft ? p.soft : p.sips;
    // Taking 3 from a total of 2 leaves 0; Decode would refuse a negative total.
    n = std::max(0, n - s.sips);
  }
  if (cards > 0) --cards;
  onScreen.clear();
}

void NightTally::Like(std::int32_t id, std::string text) {
  // An id of -1 matches no entry, so each like of such a card gets its own.
  auto it = std::find_if(liked.begin(), liked.end(), [&](const Liked& l) { return id != -1 && l.id == id; });
  if (it != liked.end()) {
    ++it->likes;
    return;
  }
  liked.push_back(Liked{id, 1, std::move(text)});
}

const NightTally::Liked* NightTally::MostLiked() const {
  const Liked* best = nullptr;
  for (const Liked& l : liked)
    if (!best || l.likes > best->likes) best = &l;
  return best;
}

std::string NightTally::Encode() const {
  using namespace StoredLines;
  std::string out;
  PutText(out, kHeader);
  PutInt(out, cards);
  PutInt(out, lastCardAt);
  PutInt(out, playedSeconds);
  PutInt(out, players.size());
  for (const Player& p : players) {
    PutText(out, p.name);
    PutInt(out, p.sips);
    PutInt(out, p.soft);
  }
  PutInt(out, liked.size());
  for (const Liked& l : liked) {
    PutInt(out, l.id);
    PutInt(out, l.likes);
    PutText(out, l.text);
  }
  PutInt(out, onScreen.size());
  for (const Share& s : onScreen) {
    PutText(out, s.name);
    PutInt(out, s.sips);
    PutInt(out, s.soft ? 1 : 0);
  }
  return out;
}

std::optional<NightTally> NightTally::Decode(std::string_view text) {
  StoredLines::Reader r(text);
  NightTally t;
  std::string header;
  std::size_t count = 0;
  if (!r.Line(header) || header != kHeader) return std::nullopt;
  // The count is checked before the resize, so a damaged number cannot ask for a huge allocation.
  if (!r.Number(t.cards) || !r.Number(t.lastCardAt) || !r.Number(t.playedSeconds) || !r.Number(count) ||
      count > kMaxEntries || t.cards < 0 || t.playedSeconds < 0)
    return std::nullopt;
  t.players.resize(count);
  for (Player& p : t.players)
    if (!r.Line(p.name) || !r.Number(p.sips) || !r.Number(p.soft) || p.sips < 0 || p.soft < 0) return std::nullopt;
  if (!r.Number(count) || count > kMaxEntries) return std::nullopt;
  t.liked.resize(count);
  for (Liked& l : t.liked)
    if (!r.Number(l.id) || !r.Number(l.likes) || !r.Line(l.text) || l.likes < 1) return std::nullopt;
  if (!r.Number(count) || count > kMaxEntries) return std::nullopt;
  t.onScreen.resize(count);
  for (Share& s : t.onScreen) {
    std::int32_t soft = 0;
    if (!r.Line(s.name) || !r.Number(s.sips) || !r.Number(soft) || (soft != 0 && soft != 1)) return std::nullopt;
    s.soft = soft == 1;
  }
  if (!r.AtEnd()) return std::nullopt;
  return t;
}

NightTally NightTally::Load(const tovalo::PreferenceStore& prefs) {
  if (!prefs.HasKey(Key)) return {};
  return Decode(prefs.GetString(Key)).value_or(NightTally{});
}

void NightTally::Store(tovalo::PreferenceStore& prefs) const { prefs.SetString(Key, Encode()); }
