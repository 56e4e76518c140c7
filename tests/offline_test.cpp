// The offline set: shuffled for each game, every card of it coming round, also
// in a category whose done list holds cards of the online content.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "deck_support.h"

namespace {

// A game whose download failed: the category's offline set plays.
struct OfflineGame : GameHarness {
  explicit OfflineGame(std::uint32_t seed, const std::string& done = "") {
    platform.random.Reseed(seed);
    SetRoster({"Ann", "Bob", "Cy"});
    platform.prefs.SetInt("tovalomin", 1);
    platform.prefs.SetInt("tovalomax", 5);
    if (!done.empty()) platform.prefs.SetString("listquestiondone_qv0", done);
    Load("Gameplay");
    gm = GameplayManager::instance;
    platform.web.FailNetwork(0);
    Frame();
  }
  std::string Card() { return gm->chalengeCurrent.question; }
  void Next() {
    Advance(0.6);
    gm->clickNext();
  }
  GameplayManager* gm = nullptr;
};

std::string Ids(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += (i > 1 ? "," : "") + std::to_string(i);
  return s;
}

}  // namespace

TEST(OfflineSet, EveryCardComesRoundOncePerPassWhateverTheDoneListHolds) {
  // 8 online ids done against 13 offline cards sent the cursor back every 5 cards.
  for (int doneIds : {0, 1, 8, 12, 13, 40}) {
    SCOPED_TRACE(std::to_string(doneIds) + " ids in the done list");
    OfflineGame g(7, doneIds ? Ids(doneIds) : "");
    ASSERT_TRUE(g.platform.log.AnyStartsWith("connect server not success"));
    const std::size_t n = g.gm->listChalenge.size();
    ASSERT_GE(n, 10u);
    // The first pass starts one card in (the cursor moves before the first card).
    std::set<std::string> pass{g.Card()};
    for (std::size_t i = 1; i + 1 < n; ++i) {
      g.Next();
      pass.insert(g.Card());
    }
    EXPECT_EQ(pass.size(), n - 1) << "no card comes twice in a pass";
    for (std::size_t i = 0; i < n + 1; ++i) {
      g.Next();
      pass.insert(g.Card());
    }
    EXPECT_EQ(pass.size(), n) << "every card of the set comes round";
    EXPECT_EQ(g.platform.prefs.GetString("listquestiondone_qv0"), doneIds ? Ids(doneIds) : "")
        << "the offline cards are not entered";
  }
}

TEST(OfflineSet, EachGameDealsItsOwnOrder) {
  std::set<std::vector<std::string>> orders;
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    OfflineGame g(seed);
    std::vector<std::string> order{g.Card()};
    for (int i = 0; i < 5; ++i) {
      g.Next();
      order.push_back(g.Card());
    }
    orders.insert(order);
  }
  EXPECT_EQ(orders.size(), 4u);
}
