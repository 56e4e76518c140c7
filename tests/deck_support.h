// Feeds and a started game for the deck tests.
#pragma once

#include <nlohmann/json.hpp>

#include "game/core/GameplayManager.h"
#include "support/GameHarness.h"

inline std::string Feed(int normal, int duels, int firstId = 1) {
  nlohmann::json a = nlohmann::json::array();
  int id = firstId;
  for (int i = 0; i < normal; ++i, ++id)
    a.push_back({{"id", id},
                 {"colortemp", id % 5},
                 {"title", "T" + std::to_string(id)},
                 {"question", "Q" + std::to_string(id) + " {Player1}"}});
  for (int i = 0; i < duels; ++i, ++id)
    a.push_back({{"id", id},
                 {"colortemp", 1},
                 {"title", "D" + std::to_string(id)},
                 {"question", "<b>{Player1}</b> vs <b>{Player2}</b> " + std::to_string(id)}});
  return a.dump();
}

// A gameplay screen whose first download has been answered with body.
struct StartedGame : GameHarness {
  explicit StartedGame(const std::string& body, std::initializer_list<const char*> roster = {"Ann", "Bob", "Cy"}) {
    SetRoster(roster);
    platform.prefs.SetInt("tovalomin", 1);
    platform.prefs.SetInt("tovalomax", 5);
    Load("Gameplay");
    gm = GameplayManager::instance;
    platform.web.Succeed(0, body);
    Frame();
  }
  // Taps next once the card is back on screen.
  void Next() {
    Advance(0.6);
    gm->clickNext();
  }
  GameplayManager* gm = nullptr;
};
