// The team game started from the more-modes panel.
#include <gtest/gtest.h>

#include <string>

#include "deck_support.h"

namespace {

// A running game with the panel open and its team-name entry shown.
struct TeamEntry : StartedGame {
  // Two cards are played first so that the panel opens over a game in progress. The feed includes
  // duels, which the test of the team names needs.
  TeamEntry() : StartedGame(Feed(30, 6)) {
    Next();
    Next();
    OpenEntry();
  }
  // Uses EXPECT because an ASSERT would only return from this helper and the test would carry on
  // anyway. It is also called again later to enter a second team game.
  void OpenEntry() {
    EXPECT_TRUE(Click("btnmoremode"));
    // The panel comes up half a second after the tap, and the button for level 2 is on it.
    Advance(0.6);
    EXPECT_TRUE(Click("btnmode2"));
    EXPECT_TRUE(Shown("teamnameobj"));
  }
  void Type(const std::string& one, const std::string& two) {
    Object("inputteam1").input()->SetText(one);
    Object("inputteam2").input()->SetText(two);
  }
};

}  // namespace

TEST(TeamMode, EmptyFieldGetsTheFocusAndNothingStarts) {
  struct Case {
    const char* one;
    const char* two;
    // The first empty field wins: with both empty the focus goes to team one.
    const char* focus;
  } cases[] = {{"", "", "inputteam1"}, {"", "Blue", "inputteam1"}, {"Red", "", "inputteam2"}};
  for (const Case& c : cases) {
    TeamEntry g;
    const auto players = g.gm->players;
    g.Type(c.one, c.two);
    ASSERT_TRUE(g.Click("btnplayteam"));
    EXPECT_EQ(g.engine->focused(), &g.Object(c.focus)) << c.one << "|" << c.two;
    // A refused start keeps what was typed, so only the missing name has to be added.
    EXPECT_EQ(g.Object("inputteam1").input()->text(), c.one);
    EXPECT_EQ(g.Object("inputteam2").input()->text(), c.two);
    EXPECT_TRUE(g.Shown("teamnameobj"));
    EXPECT_TRUE(g.Shown("objnotice"));
    EXPECT_EQ(g.Text("objnotice"), "Give both teams a name.");
    // A start goes through a fade before it shows, so the checks wait long enough for a wrongly
    // started one to finish. The panel, the roster object and the number of posts must all be
    // unchanged.
    g.Advance(0.6);
    EXPECT_TRUE(g.Shown("moremodeScreen"));
    EXPECT_EQ(g.gm->players, players);
    EXPECT_EQ(g.platform.web.posts().size(), 1u);
  }
}

TEST(TeamMode, TwoNamesBecomeTheRunningRosterOnly) {
  // The second row shows that blanks count as a name and are not trimmed; the third that both
  // teams may have the same name.
  struct Case {
    const char* one;
    const char* two;
  } cases[] = {{"Red", "Blue"}, {"  ", "Blue"}, {"Same", "Same"}};
  for (const Case& c : cases) {
    TeamEntry g;
    const auto session = GameData::PlayerList();
    g.Type(c.one, c.two);
    ASSERT_TRUE(g.Click("btnplayteam"));
    EXPECT_EQ(*g.gm->players, (Roster{c.one, c.two})) << "exactly as typed";
    EXPECT_EQ(g.Object("inputteam1").input()->text(), "");
    EXPECT_EQ(g.Object("inputteam2").input()->text(), "");
    EXPECT_FALSE(g.Shown("teamnameobj"));
    // The first check compares the pointer, the next the names, so neither a replaced nor an
    // edited session list goes unnoticed.
    EXPECT_EQ(GameData::PlayerList(), session);
    EXPECT_EQ(*GameData::PlayerList(), (Roster{"Ann", "Bob", "Cy"}));
    // The names are not written under the key from which the other categories read their players.
    EXPECT_EQ(g.platform.prefs.HasKey("brevoxplayers"), false);

    g.Advance(0.6);
    EXPECT_FALSE(g.Shown("moremodeScreen"));
    EXPECT_EQ(g.platform.display.orientation, tovalo::Orientation::LandscapeLeft);
    ASSERT_EQ(g.platform.web.posts().size(), 2u);
    // Team play is level 2 on the panel, which the service knows as category 3.
    EXPECT_NE(g.platform.web.last().form[0].value.find("category = 3 "), std::string::npos);
    g.platform.web.Succeed(1, Feed(30, 6, 500));
    g.Frame();

    // Cards and duels now name the two teams.
    bool duelSeen = false;
    // Stops at the first duel; twelve taps are the limit, so a feed without one ends the loop
    // instead of running on.
    for (int tap = 0; tap < 12 && !duelSeen; ++tap) {
      g.Next();
      const std::string name = (*g.gm->players)[static_cast<std::size_t>(g.gm->iUserSelected)];
      const std::string turn = tovalo::PlainRun(name);
      // With two equal names the first comparison matches and gives the second name, which is the
      // same text, so that row needs no special case.
      const std::string other = tovalo::PlainRun(name == c.one ? c.two : c.one);
      if (!g.Shown("_blackLineTop")) {
        // Cut at the first space, not the last, because a name may itself consist of spaces. What
        // follows the first word must be exactly the player's name.
        EXPECT_EQ(g.Text("tmpdare").substr(g.Text("tmpdare").find(' ') + 1), turn);
        continue;
      }
      duelSeen = true;
      // Drops the last word of the duel text and compares the rest. The side whose turn it is
      // stands first.
      EXPECT_EQ(g.Text("tmpdare").substr(0, g.Text("tmpdare").rfind(' ')),
                "<b>" + turn + "</b> vs <b>" + other + "</b>");
      // The picture chosen for this duel carries the same two names in the same order as the text.
      tovalo::GameObject& picture = *g.gm->duelPictureArray[static_cast<std::size_t>(g.gm->introDuelIndex)];
      EXPECT_EQ(picture.FindChild("player1")->label()->text(), turn);
      EXPECT_EQ(picture.FindChild("player2")->label()->text(), other);
    }
    // Without this the test could pass on ordinary cards alone.
    EXPECT_TRUE(duelSeen);

    // A second team game needs both names typed again.
    g.OpenEntry();
    ASSERT_TRUE(g.Click("btnplayteam"));
    // The first start cleared both fields, so this one is refused and the focus returns to team
    // one.
    EXPECT_EQ(g.engine->focused(), &g.Object("inputteam1"));
  }
}

TEST(TeamMode, CategoryOneTitleFollowsTheSoftFlagWhenThePanelStarts) {
  struct Case {
    bool soft;
    const char* title;
  } cases[] = {{false, "Hot"}, {true, "Flirty"}};
  for (const Case& c : cases) {
    StartedGame g(Feed(30, 0));
    // Set before the panel opens for the first time, which is when the title is filled in.
    GameData::Soft(c.soft);
    EXPECT_EQ(g.Text("wtf_title"), "") << "not set before the panel starts";
    g.Click("btnmoremode");
    g.Advance(0.6);
    EXPECT_EQ(g.Text("wtf_title"), c.title);
    // Turns the flag round between two openings. With soft false at first, the title stays "Hot"
    // although the flag is now true.
    GameData::Soft(!c.soft);
    g.Click("btnmoreback");
    g.Advance(0.6);
    g.Click("btnmoremode");
    g.Advance(0.6);
    EXPECT_EQ(g.Text("wtf_title"), c.title) << "read once";
  }
}

// A card that names nobody (a team's task, an "everyone" card) says whose turn it
// is; one that names the player or team does not need to. Turns alternate, the
// first card going to the second team.
TEST(TeamMode, ACardThatNamesNobodySaysWhoseTurnItIs) {
  // Built by hand so that the parity of the id decides the kind: odd cards name nobody, even ones
  // name the player.
  nlohmann::json feed = nlohmann::json::array();
  for (int id = 1; id <= 30; ++id)
    feed.push_back({{"id", id},
                    {"colortemp", 0},
                    {"title", "T"},
                    {"question", id % 2 ? "Your team hums a song " + std::to_string(id)
                                        : "{Player1} sings " + std::to_string(id)}});
  GameHarness g;
  g.SetRoster({"Owls", "Foxes"});
  g.platform.prefs.SetInt("tovalomin", 1);
  g.platform.prefs.SetInt("tovalomax", 5);
  g.Load("Gameplay");
  g.platform.web.Succeed(0, feed.dump());
  g.Frame();
  GameplayManager* gm = GameplayManager::instance;
  for (int card = 0; card < 10; ++card) {
    // Roster index 1 plays the first card, so even counts belong to Foxes and odd ones to Owls.
    const std::string turn = card % 2 == 0 ? "Foxes" : "Owls";
    const std::string text = g.Text("tmpdare");
    SCOPED_TRACE(text);
    EXPECT_EQ((*gm->players)[static_cast<std::size_t>(gm->iUserSelected)], turn);
    // The test does not know which card was drawn, so the text on screen decides which rule
    // applies: name missing, turn label shown; name present, label hidden.
    if (text.find(turn) == std::string::npos) {
      EXPECT_TRUE(g.Shown("txtturn"));
      EXPECT_EQ(g.Text("txtturn"), turn);
    } else {
      EXPECT_FALSE(g.Shown("txtturn"));
    }
    g.Advance(0.6);
    gm->clickNext();
  }
}
