// Session state handed from one screen to the next. Lives for the run of the
// app and is never stored.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/SavedGame.h"

using Roster = std::vector<std::string>;
using RosterRef = std::shared_ptr<Roster>;

class GameData {
 public:
  GameData() = delete;

  static int Category() { return category; }
  static void Category(int value) { category = value; }

  // The list object itself: a reader sees later additions to it.
  static RosterRef PlayerList();
  static void PlayerList(RosterRef list) { playerList = std::move(list); }

  static bool Soft() { return _soft; }
  static void Soft(bool value) { _soft = value; }

  static constexpr const char* AppName = "Tovalo";
  static constexpr const char* AppVersion = "2.1.7";

  // The two team names of the last team game, offered again for the next one.
  static const std::vector<std::string>& TeamNames() { return teamNames; }
  static void TeamNames(std::vector<std::string> names) { teamNames = std::move(names); }

  // A saved game for the next gameplay screen to continue rather than start
  // one; taking it clears it.
  static void Resume(SavedGame game) { resume = std::move(game); }
  static std::optional<SavedGame> TakeResume() { return std::exchange(resume, std::nullopt); }
  // Only the first roster screen of a run continues a saved game.
  static bool ResumeLookedFor() { return resumeLookedFor; }
  static void ResumeLookedFor(bool value) { resumeLookedFor = value; }

  // Back to the state of a fresh start of the app.
  static void Reset();

 private:
  static int category;
  static RosterRef playerList;
  static bool _soft;
  static std::optional<SavedGame> resume;
  static bool resumeLookedFor;
  static std::vector<std::string> teamNames;
};
