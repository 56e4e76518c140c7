/*
 * Defines the static state that screens share, makes an empty player list when none is set, and
 * returns each member to its starting value on Reset.
 */
#include "GameData.h"

int GameData::category = 0;
RosterRef GameData::playerList;
bool GameData::_soft = false;
std::optional<SavedGame> GameData::resume;
bool GameData::resumeLookedFor = false;
std::vector<std::string> GameData::teamNames;

RosterRef GameData::PlayerList() {
  if (!playerList) playerList = std::make_shared<Roster>();
  return playerList;
}

void GameData::Reset() {
  category = 0;
  playerList.reset();
  _soft = false;
  resume.reset();
  resumeLookedFor = false;
  teamNames.clear();
}
