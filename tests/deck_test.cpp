// The deck and turn engine and the content download, seen from the screen,
// the posts and the stored done lists.
#include <gtest/gtest.h>

#include <set>

#include "deck_support.h"

using HelperClass::Chalenge;

namespace {

// Builds plain challenges of colour 0 straight into a list, without the feed. The questions carry
// no player placeholders, so a test that needs names in the text has to replace them.
std::vector<Chalenge> Numbered(std::initializer_list<int> ids) {
  std::vector<Chalenge> out;
  for (int id : ids) out.push_back({id, 0, "T" + std::to_string(id), "Q" + std::to_string(id)});
  return out;
}

// Tells a duel card by what is on screen, not by the manager's counters, so the tests that use it
// also check that the card was drawn as a duel.
bool IsDuelCard(GameHarness& g) { return g.Shown("_blackLineTop"); }

}  // namespace

TEST(ContentDownload, PostsTheStatementForTheMappedCategory) {
  struct Case {
    // Choices 1, 2 and 3 are rotated to 2, 3 and 1 for the server, 0 and 4 stay, and numbers
    // outside the range, such as 7 and -3, fall back to 0.
    int chosen, server;
  } cases[] = {{0, 0}, {1, 2}, {2, 3}, {3, 1}, {4, 4}, {7, 0}, {-3, 0}};
  for (const Case& c : cases) {
    GameHarness g;
    g.SetRoster({"Ann", "Bob", "Cy"});
    // The category has to be chosen before the screen loads, because loading it already sends the
    // post.
    GameData::Category(c.chosen);
    g.Load("Gameplay");
    ASSERT_EQ(g.platform.web.posts().size(), 1u);
    const auto& post = g.platform.web.last();
    EXPECT_EQ(post.url, "http://127.0.0.1:8080/QARN/getcontentjson.php");
    ASSERT_EQ(post.form.size(), 2u);
    EXPECT_EQ(post.form[0].name, "query");
    // The player limit in the statement is the roster's size, here three names.
    EXPECT_EQ(post.form[0].value,
              "SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = " +
                  std::to_string(c.server) + " AND players <= 3");
    EXPECT_EQ(post.form[1].name, "rownbr");
    EXPECT_EQ(post.form[1].value, "5");
    EXPECT_EQ(GameplayManager::instance->iCategory, c.server) << "chosen " << c.chosen;
    // The done lists follow the server's number.
    g.platform.web.Succeed(0, Feed(25, 0));
    // The answer is only taken up by the next frame, and the done list's key exists once the first
    // card has been shown and recorded.
    g.Frame();
    EXPECT_TRUE(g.platform.prefs.HasKey("listquestiondone_qv" + std::to_string(c.server)));
    EXPECT_TRUE(g.platform.log.Contains("http://127.0.0.1:8080/QARN/getcontentjson.php"));
  }
}

TEST(ContentDownload, GameStartCountsTheGameAndReadsTheSipRange) {
  GameHarness g;
  g.SetRoster({"Ann", "Bob"});
  // Loading the screen alone counts the game, so 4 becomes 5 even though no answer has arrived.
  g.platform.prefs.SetInt("todaygamecount", 4);
  g.platform.prefs.SetInt("tovalomin", 2);
  g.platform.prefs.SetInt("tovalomax", 7);
  g.Load("Gameplay");
  auto* gm = GameplayManager::instance;
  EXPECT_EQ(g.platform.prefs.GetInt("todaygamecount"), 5);
  EXPECT_EQ(gm->iMinSip, 2);
  EXPECT_EQ(gm->iMaxSip, 7);
  EXPECT_EQ(gm->players, GameData::PlayerList()) << "the very roster object, not a copy";
  EXPECT_TRUE(g.platform.log.Contains("player count = 2"));
  EXPECT_EQ(g.platform.display.orientation, tovalo::Orientation::LandscapeLeft);
  // Taps while the download waits do nothing.
  g.Click("clicknextButton");
  // The count stays at zero because no card has been shown, so the tap neither deals a card nor
  // moves the turn on.
  EXPECT_EQ(gm->chalengecount, 0);
  EXPECT_EQ(g.Text("tmpdare"), "");
}

TEST(ContentDownload, SortsDuelsAndShowsTheFirstCard) {
  // Generated questions read like "Q7 {Player1}". The part up to the first space, followed by the
  // second roster name, is therefore the whole text expected on the first card.
  StartedGame g(Feed(26, 4));
  auto* gm = g.gm;
  EXPECT_EQ(gm->listChalenge.size(), 26u);
  EXPECT_EQ(gm->listDuelChalenge.size(), 4u);
  // The number of normal cards before a duel is drawn at random, so only its range of 3 to 5 can
  // be checked.
  EXPECT_GE(gm->duelturn, 3);
  EXPECT_LE(gm->duelturn, 5);
  EXPECT_EQ(gm->chalengecount, 1);
  EXPECT_TRUE(g.platform.log.Contains("bsuccess : True"));
  // The first card: the second name, colour 0, the heading in the card colour.
  EXPECT_EQ(g.Text("tmpdare"), gm->chalengeCurrent.question.substr(0, gm->chalengeCurrent.question.find(' ')) + " " +
                                   tovalo::PlainRun("Bob"));
  EXPECT_EQ(g.Text("tmptitle"), "<color=#FFFFFF>" + gm->chalengeCurrent.title + "</color>");
  EXPECT_EQ(g.Object("imgbackground").image()->color(), gm->colscat[0]);
  EXPECT_TRUE(g.Shown("objlikedislike"));
  EXPECT_FALSE(g.Shown("objbtnrate"));
}

TEST(ContentDownload, CapitalVsAndNoDuelsMeanNoDuelCards) {
  // Record 1 has its VS in capitals and is sorted with the normal challenges, so all ten records
  // land in listChalenge.
  std::string feed = R"([{"id":1,"colortemp":0,"title":"a","question":"A VS B"},)";
  for (int i = 2; i < 10; ++i)
    feed += R"({"id":)" + std::to_string(i) + R"(,"colortemp":1,"title":"t","question":"q"},)";
  feed += R"({"id":10,"colortemp":1,"title":"t","question":"q"}])";
  StartedGame g(feed);
  EXPECT_EQ(g.gm->listChalenge.size(), 10u);
  EXPECT_TRUE(g.gm->listDuelChalenge.empty());
  // With no duels loaded, duelturn is set so high that the card counter does not reach it in these
  // 30 taps, which go through the ten cards about three times.
  EXPECT_EQ(g.gm->duelturn, 99999);
  for (int i = 0; i < 30; ++i) {
    g.Next();
    EXPECT_FALSE(IsDuelCard(g));
  }
}

TEST(Deck, TurnsStartAtTheSecondNameAndDuelsComeEveryThreeToFiveCards) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    StartedGame g(Feed(40, 8));
    // The reseed comes after the first card is up, so it steers the later draws but not those made
    // while the game started.
    g.platform.random.Reseed(seed);
    std::vector<std::string> firstNames;
    std::vector<bool> duel;
    const Roster roster = *g.gm->players;
    auto record = [&] {
      // iUserSelected is an index into the roster. On card i it should be (i + 1) % 3: 1 for Bob
      // on card 0, 2 for Cy on card 1 and 0 for Ann on card 2.
      firstNames.push_back(roster[static_cast<std::size_t>(g.gm->iUserSelected)]);
      duel.push_back(IsDuelCard(g));
    };
    // The card shown at the start is recorded before the first tap, which makes 121 cards in all.
    record();
    for (int i = 0; i < 120; ++i) {
      g.Next();
      record();
      if (duel.back()) {
        // Both duellists are in the text and in the intro panel.
        EXPECT_NE(g.Text("tmpdare").find("<b>" + tovalo::PlainRun(firstNames.back()) + "</b> vs <b>"),
                  std::string::npos);
        EXPECT_TRUE(g.Shown("duelCanvas"));
      }
    }
    // Bob, Cy, Ann, Bob ... duel cards take their turn like any other.
    for (std::size_t i = 0; i < firstNames.size(); ++i) EXPECT_EQ(firstNames[i], roster[(i + 1) % 3]) << i;
    // Counts the normal cards since the last duel. A run still open at the end is not checked,
    // because no duel has closed it yet.
    int run = 0;
    int duels = 0;
    for (bool d : duel) {
      if (!d) {
        ++run;
        continue;
      }
      EXPECT_GE(run, 3) << "seed " << seed;
      EXPECT_LE(run, 5) << "seed " << seed;
      run = 0;
      ++duels;
    }
    // A duel comes at the latest after five normal cards, so a cycle is at most six cards long,
    // and 121 cards hold at least 20 full cycles.
    EXPECT_GE(duels, 20);
  }
}

TEST(Deck, OnePassShowsEveryChallengeOnceThenStartsOver) {
  StartedGame g(Feed(21, 2, 100));
  auto* gm = g.gm;
  std::set<int> ids;
  // The limit of 200 taps only keeps a broken deck from looping forever. Normal cards are at least
  // three in four, so 21 of them come up long before that.
  for (int taps = 0; taps < 200; ++taps) {
    if (!IsDuelCard(g)) {
      EXPECT_TRUE(ids.insert(gm->chalengeCurrent.id).second) << "a card came twice in one pass";
      // Leaves before another tap, so that the last card of the pass is still showing and the
      // reset has not happened yet.
      if (ids.size() == 21) break;
    }
    g.Next();
  }
  ASSERT_EQ(ids.size(), 21u);
  EXPECT_EQ(g.platform.log.Count("ALL DONE, RESET QV"), 0u);
  // Duel cards do not touch the normal list, so they are skipped until the next normal card, which
  // is the one that triggers the reset.
  do g.Next();
  while (IsDuelCard(g));
  EXPECT_EQ(g.platform.log.Count("ALL DONE, RESET QV"), 1u);
  // The reset empties the stored list before the new card is recorded, so that card's id stands
  // there alone.
  EXPECT_EQ(g.platform.prefs.GetString("listquestiondone_qv0"), std::to_string(gm->chalengeCurrent.id));
}

TEST(Deck, StoredDoneListsGrowInTheOrderShown) {
  StartedGame g(Feed(60, 12));
  std::string normal, duel;
  for (int i = 0;; ++i) {
    std::string& list = IsDuelCard(g) ? duel : normal;
    list += (list.empty() ? "" : ",") + std::to_string(g.gm->chalengeCurrent.id);
    // Stops before a further tap, so both texts cover exactly the 41 cards shown. At most 10 of
    // those are duels, so neither the 60 normal challenges nor the 12 duels run out and reset a
    // list.
    if (i == 40) break;
    g.Next();
  }
  EXPECT_EQ(g.platform.prefs.GetString("listquestiondone_qv0"), normal);
  EXPECT_EQ(g.platform.prefs.GetString("duelchallengedone0"), duel);
}

TEST(Deck, TestAndMarkFollowTheStoredText) {
  struct Case {
    const char* stored;  // nullptr: no key
    int id;
    bool ok;
    const char* after;  // nullptr: no key
    // Pieces in the stored text after the call, split at commas. A stored empty text becomes ",5",
    // which counts as two, while a missing key counts as none.
    int count;
  } cases[] = {
      {nullptr, 9, true, "9", 1},
      {"12,7,40", 9, true, "12,7,40,9", 4},
      {"12,7,40", 7, false, "12,7,40", 3},
      {"12,,abc,7", 12, false, "12,,abc,7", 4},  // odd pieces count and match nothing
      {"12,,abc,7", 5, true, "12,,abc,7,5", 5},
      {"", 5, true, ",5", 2},
      {"007", 7, true, "007,7", 2},     // pieces are compared as text
      {nullptr, -1, true, nullptr, 0},  // -1 is never recorded
      {"-1", -1, true, "-1", 1},
  };
  for (const Case& c : cases) {
    GameHarness g;
    if (c.stored) g.platform.prefs.SetString("listquestiondone_qv0", c.stored);
    g.Load("Gameplay");
    auto* gm = GameplayManager::instance;
    // The list is filled by hand and the cursor set on its only entry, so questionIsOk judges
    // exactly this id against the stored text.
    gm->listChalenge = Numbered({c.id});
    gm->iNextQuestion = 0;
    const std::string label = c.stored ? c.stored : "none";
    EXPECT_EQ(gm->questionIsOk(), c.ok) << label;
    // An accepted challenge raises the count even when its id is -1 and nothing is stored.
    EXPECT_EQ(gm->chalengecount, c.ok ? 1 : 0) << label;
    EXPECT_EQ(g.platform.prefs.HasKey("listquestiondone_qv0"), c.after != nullptr) << label;
    if (c.after) {
      EXPECT_EQ(g.platform.prefs.GetString("listquestiondone_qv0"), c.after) << label;
    }
    EXPECT_EQ(gm->CountListQuestionDone(), c.count) << label;
  }
}

TEST(Deck, RewindGoesBackToTheStartWhenTheCountDividesWhatIsLeft) {
  // Ten challenges of which seven are done; the three left sit at the end.
  struct Case {
    // The rewind is due when this is a multiple of the number left: 3 and 6 are with three left, 4
    // is not.
    int chalengecount;
    // Index the tap starts from. From 7, which holds id 8, the tap moves on to id 9. From 8 it
    // would reach id 10, but the rewind sends it to the start and the walk over the done entries
    // ends at id 8.
    int cursorBefore;
    int expectedId;
    bool rewound;
  } cases[] = {{3, 2, 8, true}, {4, 2, 8, false}, {6, 8, 8, true}, {4, 7, 9, false}};
  for (const Case& c : cases) {
    GameHarness g;
    g.SetRoster({"Ann", "Bob"});
    g.platform.prefs.SetString("listquestiondone_qv0", "1,2,3,4,5,6,7");
    g.Load("Gameplay");
    auto* gm = GameplayManager::instance;
    gm->listChalenge = Numbered({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Keeps duels out, since the duel list is empty here.
    gm->duelturn = 99999;
    gm->chalengecount = c.chalengecount;
    gm->iNextQuestion = c.cursorBefore;
    // Drops the lines from loading, so a rewind found in the log belongs to this tap.
    g.platform.log.Clear();
    gm->clickNext();
    EXPECT_EQ(g.platform.log.Contains("reset inextquestion"), c.rewound) << c.chalengecount;
    EXPECT_EQ(gm->chalengeCurrent.id, c.expectedId) << c.chalengecount << " from " << c.cursorBefore;
  }
}

TEST(Deck, AllDoneWalksToTheEndClearsAndReshuffles) {
  GameHarness g;
  g.SetRoster({"Ann", "Bob"});
  g.platform.prefs.SetString("listquestiondone_qv0", "1,2,3,4,5");
  g.Load("Gameplay");
  auto* gm = GameplayManager::instance;
  gm->listChalenge = Numbered({1, 2, 3, 4, 5});
  gm->duelturn = 99999;
  gm->chalengecount = 0;
  gm->iNextQuestion = 0;
  g.platform.log.Clear();
  // No entry is open, so this one tap walks past the end, clears the stored list, shuffles, and
  // still shows a card.
  gm->clickNext();
  EXPECT_EQ(g.platform.log.Count("ALL DONE, RESET QV"), 1u);
  EXPECT_EQ(gm->iNextQuestion, 0);
  EXPECT_EQ(gm->chalengeCurrent.id, gm->listChalenge[0].id) << "the entry now first";
  EXPECT_EQ(g.platform.prefs.GetString("listquestiondone_qv0"), std::to_string(gm->listChalenge[0].id));
}

TEST(Deck, BackgroundUsesTheColourTableAndFallsBackForUnknownColours) {
  std::string feed = "[";
  for (int i = 1; i <= 22; ++i)
    feed += R"({"id":)" + std::to_string(i) + R"(,"colortemp":)" + (i == 1 ? "3" : "9") +
            R"(,"title":"t","question":"q"})" + (i < 22 ? "," : "]");
  StartedGame g(feed);
  auto& bg = *g.Object("imgbackground").image();
  EXPECT_EQ(bg.color(), g.gm->colscat[0]) << "first card of a game";
  // A list with one known entry fixes which card comes next, whatever order the shuffle gave. Id
  // 50 is not in the feed, so it is still open.
  g.gm->listChalenge = Numbered({50});
  g.gm->listChalenge[0].colortemp = 3;
  g.gm->iNextQuestion = 0;
  g.Next();
  EXPECT_EQ(bg.color(), g.gm->colscat[3]);
  // The only entry is done by now, so the next tap resets the list and shows it again, this time
  // with a colour outside the table.
  g.gm->listChalenge[0].colortemp = 9;
  g.Next();
  EXPECT_EQ(bg.color(), g.gm->colscat[0]);
  EXPECT_TRUE(g.platform.log.Contains("colortemp 9 is outside the colour table, using colour 0"));
}

TEST(Deck, ShuffleDrawsEachPositionFromTheRest) {
  GameHarness g;
  g.Load("Gameplay");
  auto* gm = GameplayManager::instance;
  std::vector<Chalenge> list = Numbered({1, 2, 3, 4});
  // Forgets draws made during loading, so the recorded calls are those of the shuffle alone.
  g.platform.random.ClearCalls();
  // The list goes from 1,2,3,4 to 3,2,1,4 with the first draw and to 3,2,4,1 with the third.
  g.platform.random.Script({2, 1, 3, 3});
  gm->reshuffle(list);
  // i=0 swaps with 2, i=1 stays, i=2 swaps with 3, i=3 stays.
  EXPECT_EQ(list[0].id, 3);
  EXPECT_EQ(list[1].id, 2);
  EXPECT_EQ(list[2].id, 4);
  EXPECT_EQ(list[3].id, 1);
  const auto& calls = g.platform.random.calls();
  ASSERT_EQ(calls.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    // The lower bound moves up with the position, so settled entries are not drawn again. The
    // upper bound is the size and is itself excluded, since index 4 would lie outside the list.
    EXPECT_EQ(calls[static_cast<std::size_t>(i)].lo, i);
    EXPECT_EQ(calls[static_cast<std::size_t>(i)].hi, 4);
  }
  std::vector<Chalenge> one = Numbered({7});
  gm->reshuffle(one);
  EXPECT_EQ(g.platform.random.calls().size(), 4u) << "a one-entry list draws nothing";
}

TEST(Deck, DuelCursorStartsOverInAShorterDuelList) {
  StartedGame g(Feed(30, 6));
  auto* gm = g.gm;
  // The cursor points past the end of the two-entry list set next, as it can when a list gets
  // shorter, and has to be brought back before it is used.
  gm->iNextDuel = 5;
  gm->listDuelChalenge = Numbered({201, 202});
  for (auto& d : gm->listDuelChalenge) d.question = "<b>{Player1}</b> vs <b>{Player2}</b>";
  // Raising the counter to duelturn makes the next card a duel.
  gm->currentduelcount = gm->duelturn;
  g.Next();
  ASSERT_TRUE(IsDuelCard(g));
  // Starting over may shuffle the list, so either entry is accepted.
  EXPECT_TRUE(gm->chalengeCurrent.id == 201 || gm->chalengeCurrent.id == 202);
  EXPECT_EQ(g.Text("tmptitle"), "<color=#FFD54F>T" + std::to_string(gm->chalengeCurrent.id) + "</color>");
  EXPECT_EQ(gm->currentduelcount, 0);
}

TEST(Deck, JumpingToTheNextOpenChallengeMatchesTestingEachInTurn) {
  // The same seeded games, with and without the index of open challenges:
  // every card, stored list and log line must agree.
  auto play = [](bool indexed) {
    // The switch is static and outlives the harness, so it is set before the game is built and put
    // back to true at the end for the tests that follow.
    GameplayManager::useUndoneIndex = indexed;
    GameHarness g;
    // Both runs need the same seed from before loading, or different shuffles would hide whether
    // the two ways of searching agree.
    g.platform.random.Reseed(99);
    g.SetRoster({"Ann", "Bob", "Cy", "Dee"});
    // The stored text mixes in an empty piece, a word, 17 twice and 9999, which is not in the
    // feed, so the index has to treat odd pieces just as the walk does.
    g.platform.prefs.SetString("listquestiondone_qv0", "3,,x,17,17,40,2,9999,11,12,13,14,15");
    g.Load("Gameplay");
    g.platform.web.Succeed(0, Feed(41, 6));
    g.Frame();
    std::vector<std::string> seen;
    for (int i = 0; i < 300; ++i) {
      seen.push_back(std::to_string(GameplayManager::instance->chalengeCurrent.id) + " " +
                     g.platform.prefs.GetString("listquestiondone_qv0"));
      g.Advance(0.6);
      GameplayManager::instance->clickNext();
    }
    // The log goes behind the cards, so one comparison covers both.
    seen.insert(seen.end(), g.platform.log.lines().begin(), g.platform.log.lines().end());
    GameplayManager::useUndoneIndex = true;
    return seen;
  };
  const auto walked = play(false);
  const auto jumped = play(true);
  ASSERT_EQ(walked.size(), jumped.size());
  for (std::size_t i = 0; i < walked.size(); ++i) ASSERT_EQ(walked[i], jumped[i]) << "at " << i;
  // Makes sure the runs really passed through resets and rewinds, where the two ways of searching
  // could most easily part.
  EXPECT_GE(std::count(walked.begin(), walked.end(), "ALL DONE, RESET QV"), 5);
  EXPECT_GE(std::count(walked.begin(), walked.end(), "reset inextquestion"), 5);
}
