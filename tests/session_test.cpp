// Session state and the single gameplay controller.
#include <gtest/gtest.h>

#include "deck_support.h"

// Checks the state that outlives a screen, then that a gameplay screen keeps a single controller.
// PlayerList() hands out a shared list: a name added through one reference is seen by later
// readers, while setting a new list leaves holders of the old one untouched. The state is static,
// so Reset runs before and after.
TEST(SessionState, FreshStartAndRosterObjects) {
  GameData::Reset();
  EXPECT_EQ(GameData::Category(), 0);
  EXPECT_FALSE(GameData::Soft());
  RosterRef first = GameData::PlayerList();
  EXPECT_TRUE(first->empty());
  EXPECT_EQ(GameData::PlayerList(), first) << "the same list object every time";
  first->push_back("Ann");
  EXPECT_EQ(GameData::PlayerList()->size(), 1u) << "readers see later additions";
  GameData::PlayerList(std::make_shared<Roster>(Roster{"X", "Y"}));
  EXPECT_EQ(first->size(), 1u) << "replacing the list leaves the old object alone";
  EXPECT_STREQ(GameData::AppName, "Tovalo");
  EXPECT_STREQ(GameData::AppVersion, "2.1.7");
  GameData::Reset();
}

TEST(SessionState, GameStartWithEmptyPreferencesReadsZeroSips) {
  GameHarness g;
  g.SetRoster({"Ann", "Bob"});
  g.Load("Gameplay");
  // The gameplay screen does not fall back to the 1 and 5 that the roster screen shows for an
  // empty store.
  EXPECT_EQ(GameplayManager::instance->iMinSip, 0);
  EXPECT_EQ(GameplayManager::instance->iMaxSip, 0);
  // Starting a game raises the count that the rating popup waits for.
  EXPECT_EQ(g.platform.prefs.GetInt("todaygamecount"), 1);
}

TEST(GameplayController, ASecondControllerGivesWay) {
  StartedGame g(Feed(25, 2));
  GameplayManager* live = g.gm;
  // Taken as a baseline, so the checks below do not depend on how many requests the first start
  // made.
  const std::size_t posts = g.platform.web.posts().size();
  tovalo::GameObject& copy = g.engine->Instantiate(g.Object("Gameplay"), nullptr);
  EXPECT_TRUE(copy.pendingDestroy());
  g.Frame();
  EXPECT_EQ(GameplayManager::instance, live);
  EXPECT_EQ(g.platform.web.posts().size(), posts) << "the copy starts no game";
  EXPECT_EQ(g.engine->rootCount(), 1u);
  // Leaving the screen ends the live controller too.
  g.Load("Gameplay");
  ASSERT_NE(GameplayManager::instance, nullptr);
  EXPECT_EQ(g.platform.web.posts().size(), posts + 1) << "the new screen's controller starts a game";
  EXPECT_EQ(GameplayManager::instance->chalengecount, 0);
}
