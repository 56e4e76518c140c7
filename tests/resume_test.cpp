// A reload mid-game: the next run of the app comes back to the same cards.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "deck_support.h"
#include "engine/DateTime.h"
#include "game/core/OwnCardDeck.h"
#include "game/core/SavedGame.h"

namespace {

// The app from the roster screen on, every content post answered with the feed.
struct Party : GameHarness {
  // The responder below captures this object's address and reads feed_ at the time of a post, so a
  // Party must not be copied or moved once it is made.
  explicit Party(std::string feed = Feed(30, 6)) : feed_(std::move(feed)) {
    platform.clock.now = tovalo::LocalDateTime{2026, 12, 24, 21, 0, 0, 4};
    platform.web.SetResponder([this](const tovalo::fake::Web::Post& p) -> std::optional<tovalo::WebOutcome> {
      if (p.url.find("getcontentjson") != std::string::npos) return tovalo::WebOutcome{true, 200, feed_, ""};
      // Other posts get a plain success with the body "0", so no request of the game is left
      // waiting.
      return tovalo::WebOutcome{true, 200, "0", ""};
    });
    platform.prefs.SetString("brevoxplayers", "Ann=Bob=Cy");
  }
  // Roster, a category, the wait, the first card.
  void StartGame(int category = 0, const char* team1 = "", const char* team2 = "") {
    // Drives the app through its own screens, so the state a test starts from is one that play can
    // reach. The waits matter: the roster leaves about half a second after the click, and the
    // category screen needs time before the first card. With both team names blank the game uses
    // the roster.
    Load("Player");
    Click("btnplay");
    Advance(0.6);
    EXPECT_EQ(engine->screenName(), "Level");
    Object("inputteam1").input()->SetText(team1);
    Object("inputteam2").input()->SetText(team2);
    Click("btnlevel" + std::to_string(category));
    Advance(3);
    ASSERT_EQ(engine->screenName(), "Gameplay");
  }
  void Next() {
    Advance(0.6);
    // An open duel panel is closed first and given time to go, and then the next card is asked
    // for.
    if (Shown("duelCanvas")) {
      Click("btncloseduel");
      Advance(0.4);
    }
    Click("clicknextButton");
  }
  // The app closed and opened again: its first screen, then what it goes on to.
  void Reopen() {
    Relaunch();
    Load("Player");
    // A run starts on the roster screen, and a saved game is taken up from there. The short wait
    // gives it time to move on; without a usable save the screen stays "Player".
    Advance(0.2);
  }
  // Looked up afresh at each call, because a relaunch brings a new manager and a stored pointer
  // would belong to the old run.
  GameplayManager* gm() { return GameplayManager::instance; }

  std::string feed_;
};

}  // namespace

TEST(Resume, AReloadComesBackToTheSameCardTurnAndCountAndTheDeckGoesOnWithoutRepeats) {
  for (bool team : {false, true}) {
    SCOPED_TRACE(team ? "team game" : "roster game");
    Party p;
    if (team)
      p.StartGame(2, "Red", "Blue");
    else
      p.StartGame(1);
    // The first card is already on the table, so it goes in before the loop; with the nine that
    // follow, the set covers ten cards.
    std::set<std::string> seen{p.Text("tmpdare")};
    for (int i = 0; i < 9; ++i) {
      p.Next();
      seen.insert(p.Text("tmpdare"));
    }
    const std::string title = p.Text("tmptitle"), card = p.Text("tmpdare");
    // The values are copied out of the manager, because they have to be compared after the run
    // that owns it has ended.
    const auto players = *p.gm()->players;
    const int turn = p.gm()->iUserSelected, count = p.gm()->chalengecount, server = p.gm()->iCategory;
    const int games = p.platform.prefs.GetInt("todaygamecount");
    const bool duel = p.Shown("_blackLineTop");
    const int rateUs = p.platform.prefs.GetInt("showrateus");

    p.Reopen();
    ASSERT_EQ(p.engine->screenName(), "Gameplay");
    EXPECT_EQ(p.Text("tmpdare"), card);
    EXPECT_EQ(p.Text("tmptitle"), title);
    EXPECT_EQ(p.Shown("_blackLineTop"), duel);
    EXPECT_EQ(*p.gm()->players, players);
    EXPECT_EQ(p.gm()->iUserSelected, turn);
    EXPECT_EQ(p.gm()->chalengecount, count);
    EXPECT_EQ(p.gm()->iCategory, server);
    EXPECT_EQ(GameData::Category(), team ? 2 : 1);
    EXPECT_EQ(p.platform.prefs.GetInt("todaygamecount"), games) << "the same game, not a new one";
    EXPECT_EQ(p.platform.prefs.GetInt("showrateus"), rateUs) << "the rating popup waits for a visit of the roster";

    // The turn passes on, and no card of the game comes again.
    for (int i = 1; i <= 12; ++i) {
      p.Next();
      const std::string next = p.Text("tmpdare");
      // The insert reports false for a text already in the set, which holds the cards from before
      // the reload as well as those after it.
      EXPECT_TRUE(seen.insert(next).second) << "card " << next << " came again";
      if (!p.Shown("_blackLineTop"))
        EXPECT_NE(next.find(players[static_cast<std::size_t>((turn + i) % players.size())]), std::string::npos) << next;
    }
  }
}

TEST(Resume, LeavingThroughTheMenuOrEndingTheGameStartsFreshNextTime) {
  for (const char* leave : {"btnback", "btnendgame"}) {
    SCOPED_TRACE(leave);
    Party p;
    p.StartGame(0);
    p.Next();
    // The save has to exist before leaving, or its absence afterwards would prove nothing.
    EXPECT_TRUE(p.platform.prefs.HasKey(SavedGame::Key));
    p.Advance(0.6);
    p.Click(leave);
    // The question is answered if one is shown, so both ways out can share the same steps.
    if (p.engine->Find("btnconfirmyes") && p.Shown("objconfirm")) p.Click("btnconfirmyes");
    p.Frame();
    EXPECT_FALSE(p.platform.prefs.HasKey(SavedGame::Key));
    p.Reopen();
    EXPECT_EQ(p.engine->screenName(), "Player");
  }
}

TEST(Resume, AnUnreadableOrStaleSaveStartsAtTheRosterAndLosesNothingElse) {
  struct Case {
    const char* name;
    std::string saved;  // "" keeps the game's own save, aged by hours
    // Positive hours age the game's own save, and 0 stores the row's text in its place. The
    // negative values pick an edit: -1 empties the save, -2 cuts it in half, -3 leaves one player,
    // and -4 keeps it but deletes the cards it was played with.
    int hours;
  } cases[] = {
      {"garbage", "not a game", 0}, {"empty", std::string(), -1}, {"header only", "tovalo-game-1\n", 0},
      {"cut short", "", -2},        {"one name", "", -3},         {"13 hours old", "", 13},
      {"a game of the group's own cards, all deleted since", "", -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Party p;
    if (c.hours == -4) {
      OwnCardStore(p.platform.prefs).Save({{1, "{Player1} hums"}, {2, "{Player1} whistles"}});
      p.StartGame(HelperClass::kOwnCategory);
      p.Next();
      // The save stays readable here. What fails is the deck behind it, which has no cards left to
      // go on with.
      OwnCardStore(p.platform.prefs).Save({});
    } else {
      p.StartGame(0);
    }
    p.Next();
    std::string saved = p.platform.prefs.GetString(SavedGame::Key);
    // The save is good before it is changed, so the refusal after the reload comes from the row's
    // change.
    ASSERT_TRUE(SavedGame::Decode(saved).has_value());
    if (c.hours == -1)
      saved.clear();
    else if (c.hours == -2)
      saved.resize(saved.size() / 2);
    else if (c.hours == -3) {
      // Decoding, trimming and encoding again gives a well-formed text, so this row tests the rule
      // on the number of players and not the parser.
      SavedGame g = *SavedGame::Decode(saved);
      g.players.resize(1);
      saved = g.Encode();
    } else if (!c.saved.empty())
      saved = c.saved;
    p.platform.prefs.SetString(SavedGame::Key, saved);
    if (c.hours > 0)
      p.platform.clock.now = tovalo::FromLocalSeconds(tovalo::ToLocalSeconds(p.platform.clock.now) + c.hours * 3600);
    // Taken after play and before the reload, so that dropping the save can be shown to leave the
    // list of played cards alone.
    const std::string done = p.platform.prefs.GetString("listquestiondone_qv0");
    p.Reopen();
    EXPECT_EQ(p.engine->screenName(), "Player");
    // A refused save is removed, not just passed over, so the next launch does not meet it again.
    EXPECT_FALSE(p.platform.prefs.HasKey(SavedGame::Key));
    EXPECT_EQ(p.platform.prefs.GetString("brevoxplayers"), "Ann=Bob=Cy");
    EXPECT_EQ(p.platform.prefs.GetString("listquestiondone_qv0"), done);
    p.Advance(1);
    EXPECT_EQ(p.engine->screenName(), "Player") << "and it stays there";
  }
}

TEST(Resume, SavedGameTextRoundTripsNamesWithLineBreaksAndBackslashes) {
  SavedGame g;
  g.savedAt = 1234567;
  g.category = 2;
  g.serverCategory = 3;
  // Names that could break a line-based text: a backslash, a line break, the sign that separates
  // names in the stored roster, and an empty name.
  g.players = {"Red\\Team", "Blue\nTeam", "=", ""};
  g.userSelected = 1;
  g.cardCount = 17;
  g.duelTurn = 99999;
  g.cardId = -1;
  g.duelCard = true;
  g.votes = false;
  g.title = "<color=#FFD54F>Duel</color>";
  g.text = "<b>Red\\Team</b> vs <b>Blue\nTeam</b>";
  auto back = SavedGame::Decode(g.Encode());
  ASSERT_TRUE(back.has_value());
  // Comparing the two encoded texts covers the saved fields in one step; the checks after it name
  // the ones most easily lost.
  EXPECT_EQ(back->Encode(), g.Encode());
  EXPECT_EQ(back->players, g.players);
  EXPECT_EQ(back->text, g.text);
  EXPECT_TRUE(back->duelCard);
  EXPECT_FALSE(back->votes);
  std::string bad = g.Encode();
  // The x lands right after the first backslash that follows "Red", so the text now holds the pair
  // of a backslash and an x, and Decode must refuse the whole save instead of guessing.
  bad.insert(bad.find("Red\\") + 4, "x");  // an escape that is none
  EXPECT_FALSE(SavedGame::Decode(bad).has_value());
  // Text after the end is refused too, so a save must be used up completely to count as valid.
  EXPECT_FALSE(SavedGame::Decode(g.Encode() + "extra\n").has_value());
}
