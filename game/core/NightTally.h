// The night so far: the sips each card asked of each named player, the cards
// played, the cards liked and the time played. Kept in the preferences card by
// card (a reload loses nothing) until a new night starts: the control on the
// recap, or a new rating day.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Services.h"

class NightTally {
 public:
  static constexpr const char* Key = "tovalonight";
  // A pause longer than this between two cards is not time played.
  static constexpr std::int64_t kMaxGapSeconds = 15 * 60;

  struct Player {
    std::string name;
    std::int32_t sips = 0;  // asked as drinks
    std::int32_t soft = 0;  // asked in the soft-drink wording
  };
  struct Liked {
    std::int32_t id = -1;
    std::int32_t likes = 0;
    std::string text;  // the card as it was shown
  };
  // One player's share of the card on screen, taken back if it is skipped.
  struct Share {
    std::string name;
    std::int32_t sips = 0;
    bool soft = false;
  };

  std::int32_t cards = 0;
  std::int64_t lastCardAt = 0;     // the local clock's seconds at the last card
  std::int64_t playedSeconds = 0;  // the gaps between cards, long pauses left out
  std::vector<Player> players;     // in the order they were first asked
  std::vector<Liked> liked;
  std::vector<Share> onScreen;

  // The sips asked as drinks so far (what a limit is held against).
  std::int32_t Sips(std::string_view name) const;
  const Player* Find(std::string_view name) const;
  // Counts a card dealt at now: each share goes to its player.
  void Count(std::vector<Share> shares, std::int64_t now);
  // The card on screen asks nothing after all: its shares and its count are
  // taken back; the time still counts.
  void Skip(std::int64_t now);
  void Like(std::int32_t id, std::string text);
  // The card liked most; of equals, the one liked first. nullptr when none.
  const Liked* MostLiked() const;

  std::string Encode() const;
  static std::optional<NightTally> Decode(std::string_view text);
  // What the preferences hold; a damaged record starts the night afresh.
  static NightTally Load(const tovalo::PreferenceStore& prefs);
  void Store(tovalo::PreferenceStore& prefs) const;
  static void Clear(tovalo::PreferenceStore& prefs) { prefs.DeleteKey(Key); }

 private:
  Player& At(std::string_view name);
  void Tick(std::int64_t now);
  void Reindex() const;
  // Where each name is in players: an everyone-card of a large roster stays linear.
  mutable std::unordered_map<std::string, std::size_t> index_;
};
