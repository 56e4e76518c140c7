// The running game as the preferences keep it, card by card, so that a reload
// (a browser that dropped the tab, an app reopened) brings the group back to
// the same cards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SavedGame {
  static constexpr const char* Key = "tovalogame";
  // A game whose last card is older than this starts fresh.
  static constexpr std::int64_t kStaleSeconds = 12 * 3600;

  std::int64_t savedAt = 0;         // the local clock's seconds at the last card
  std::int32_t category = 0;        // as the category screen numbers it
  std::int32_t serverCategory = 0;  // what the deck plays (a switch in the game changes it)
  std::vector<std::string> players;
  std::int32_t userSelected = 0, nextQuestion = 0, nextDuel = 0;
  std::int32_t cardCount = 0, duelCount = 0, duelTurn = 0;
  // The card on screen, as shown.
  std::int32_t cardId = -1, cardColour = 0;
  bool duelCard = false, votes = true, rate = false;
  std::string title, text;

  std::string Encode() const;
  // nullopt for a text that is not a whole saved game.
  static std::optional<SavedGame> Decode(std::string_view text);
};
