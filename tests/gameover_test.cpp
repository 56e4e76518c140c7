// The game-over screen: the example carousel over time and across paging, its
// links, its two controllers, and the way there from a running game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck_support.h"
#include "game/screens/GameoverCarousel.h"
#include "game/screens/GameoverManager.h"

using tovalo::Orientation;

namespace {

// Two panels only: category 1 is the only one ever shown.
const char* kTwoPanels = R"X(<body><main data-name="Gameover" data-component="GameoverManager">
  <div data-name="objs"><section data-name="pack0" hidden></section>
    <section data-name="pack1" hidden><h2 data-name="wtf_title"></h2></section></div>
  <p data-name="txtexample"></p></main></body>)X";

// The same screen under the carousel without orientation, with its controls.
const char* kOtherController = R"X(<body><main data-name="Finale" data-component="managegameover">
  <div data-name="objs"><section data-name="pack0" hidden></section>
    <section data-name="pack1" hidden><h2 data-name="wtf_title"></h2></section>
    <section data-name="pack2" hidden></section><section data-name="pack3" hidden></section></div>
  <p data-name="txtexample"></p>
  <button data-name="btngoback" data-click="goback">Back</button>
  <button data-name="btnplaypack3" data-click="ClickLvlGameOver(3)">Play</button></main></body>)X";

struct GameoverScreen : GameHarness {
  void Open(const char* inlineLayout = nullptr) {
    // The inline layout has to be in place before the load. It takes the name "Gameover" whatever
    // its own root is called; with nullptr the screen's regular layout is used.
    if (inlineLayout) layouts.html["Gameover"] = inlineLayout;
    Load("Gameover");
  }
  std::string Example() { return Text("txtexample"); }
  // Tests compare shown text with the localized term, so rewording a text does not break them.
  std::string Term(const std::string& t) { return platform.localization.Term(t); }
  // The panel that is shown, -1 when none or more than one.
  int ShownPanel() {
    tovalo::GameObject& panels = Object("objs");
    int shown = -1;
    for (std::size_t i = 0; i < panels.childCount(); ++i) {
      if (!panels.child(i)->activeSelf()) continue;
      // A second visible panel ends the search with -1, so a step that leaves the old panel on
      // screen fails even when the right one is shown as well.
      if (shown != -1) return -1;
      shown = static_cast<int>(i);
    }
    return shown;
  }
};

}  // namespace

TEST(Gameover, ExampleTermsExistAndDifferForEveryCategory) {
  GameoverScreen g;
  std::vector<std::string> seen;
  // Covers category 0 as well, although paging only runs from 1 to 4: 5 categories with 2 examples
  // each give 10 texts that must all differ. Equal texts would let the carousel tests below pass
  // on the wrong example.
  for (int pack = 0; pack <= 4; ++pack)
    for (int example = 1; example <= 2; ++example) {
      const std::string term = GameoverCarousel::ExampleTerm(pack, example);
      ASSERT_TRUE(g.platform.localization.HasTerm(term)) << term;
      const std::string text = g.Term(term);
      EXPECT_FALSE(text.empty()) << term;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0) << term << " repeats another example";
      seen.push_back(text);
    }
}

TEST(Gameover, CarouselOverTimeAndAcrossPaging) {
  // Each step: an action, then the example term and the category panel on screen.
  struct Step {
    const char* action;  // "wait" (seconds), "next", "previous"
    double seconds;
    const char* term;
    int panel;
  };
  // Steps of one case run on the same screen, so their waits add up: 4.4, 4.6, 9.0 and 9.2 s in
  // the first case, with a change due between the first two and between the last two. Paging moves
  // the category and also flips the example, so 11 leads to 22, then 31, 42 and back to 11. In the
  // restart case 3 + 3 s would pass 4.5, yet the example holds until 3 + 1.6 = 4.6 s after paging.
  struct Case {
    const char* name;
    const char* layout;  // nullptr: layout/Gameover.html
    std::vector<Step> steps;
  } cases[] = {
      {"example 1 at once, 2 after 4.5 s, then in turn",
       nullptr,
       {{"wait", 0, "catexample11", 1},
        {"wait", 4.4, "catexample11", 1},
        {"wait", 0.2, "catexample12", 1},
        {"wait", 4.4, "catexample12", 1},
        {"wait", 0.2, "catexample11", 1}}},
      {"gonext from example 1", nullptr, {{"next", 0, "catexample22", 2}}},
      {"gonext from example 2", nullptr, {{"wait", 4.6, "catexample12", 1}, {"next", 0, "catexample21", 2}}},
      {"paging starts the 4.5 s again",
       nullptr,
       {{"wait", 3, "catexample11", 1},
        {"next", 0, "catexample22", 2},
        {"wait", 3, "catexample22", 2},
        {"wait", 1.6, "catexample21", 2}}},
      {"gonext wraps from the last category to 1",
       nullptr,
       {{"next", 0, "catexample22", 2},
        {"next", 0, "catexample31", 3},
        {"next", 0, "catexample42", 4},
        {"next", 0, "catexample11", 1}}},
      {"goprevious wraps from 1 to the last category",
       nullptr,
       {{"previous", 0, "catexample42", 4}, {"previous", 0, "catexample31", 3}}},
      {"two panels: paging stays on 1 and switches the example",
       kTwoPanels,
       {{"next", 0, "catexample12", 1}, {"previous", 0, "catexample11", 1}, {"next", 0, "catexample12", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameoverScreen g;
    g.Open(c.layout);
    ASSERT_TRUE(g.engine->layoutErrors().empty()) << g.engine->layoutErrors().front();
    // Checked before any step, since every expected term in the table counts from this starting
    // point.
    ASSERT_EQ(g.Example(), g.Term("catexample11")) << "the screen opens on the first example of category 1";
    auto* gm = g.engine->Find("Gameover")->GetComponent<GameoverManager>();
    ASSERT_NE(gm, nullptr);
    for (const Step& s : c.steps) {
      const std::string action = s.action;
      if (action == "wait") g.Advance(s.seconds);
      // The inline layout has no paging buttons, so its steps call the controller directly. The
      // comma expression yields true, which lets the void method share the ASSERT with Click.
      if (action == "next") ASSERT_TRUE(c.layout ? (gm->gonext(), true) : g.Click("btnnext"));
      if (action == "previous") ASSERT_TRUE(c.layout ? (gm->goprevious(), true) : g.Click("btnprevious"));
      EXPECT_EQ(g.Example(), g.Term(s.term)) << action << " " << s.seconds << " -> " << s.term;
      EXPECT_EQ(g.ShownPanel(), s.panel) << action << " -> " << s.term;
      // The controller's own number must agree with the panel on screen; either could be wrong
      // alone.
      EXPECT_EQ(gm->iPackToDisplay, s.panel);
    }
  }
}

TEST(Gameover, FirstCategoryTitleFollowsTheSoftFlagAtOpening) {
  for (bool soft : {false, true}) {
    GameoverScreen g;
    // The flag has to be set before Open, because the title is chosen while the screen opens.
    GameData::Soft(soft);
    g.Open();
    const std::string want = g.Term(soft ? "Cat1 soft" : "Cat1");
    // Guards the comparison below: a missing text on both sides would otherwise count as equal.
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(g.Text("wtf_title"), want) << soft;
    // Flips the flag and waits past the 4.5 s example change, so a title that was refreshed along
    // with the example would be caught.
    GameData::Soft(!soft);
    g.Advance(5);
    EXPECT_EQ(g.Text("wtf_title"), want) << "set once, when the screen opens";
  }
}

TEST(Gameover, ScreenIsPortraitAndItsLinksOpenTheirPages) {
  GameoverScreen g;
  // Starts in landscape, so that the portrait check below proves the layout made the change.
  g.engine->SetOrientation(Orientation::LandscapeLeft);
  g.Open();
  EXPECT_TRUE(g.engine->layoutErrors().empty()) << g.engine->layoutErrors().front();
  EXPECT_EQ(g.platform.display.orientation, Orientation::Portrait);
  ASSERT_TRUE(g.Click("btngorate"));
  ASSERT_TRUE(g.Click("btnfacebook"));
  // Pages are listed in the order of the clicks: store first, then the social page.
  EXPECT_EQ(g.platform.browser.opened, (std::vector<std::string>{TOVALO_STORE_URL, TOVALO_SOCIAL_URL}));
  ASSERT_TRUE(g.Click("btngoback"));
  // The click only asks for the new screen; the name is checked after the next frame.
  g.Frame();
  EXPECT_EQ(g.engine->screenName(), "Player");
}

TEST(Gameover, BothControllersGoBackToPlayersAndStartTheChosenCategory) {
  struct Case {
    const char* layout;
    const char* control;
    const char* screen;
    int category;
    // Whether the screen turns the display to portrait. kOtherController names no orientation, so
    // there the landscape set before opening must stay.
    bool portrait;
  } cases[] = {
      {nullptr, "btngoback", "Player", 0, true},
      {nullptr, "btnplaypack3", "Gameplay", 3, true},
      // managegameover: no "main" screen exists, and its category buttons are not dead.
      {kOtherController, "btngoback", "Player", 0, false},
      {kOtherController, "btnplaypack3", "Gameplay", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout ? "managegameover " : "GameoverManager ") + c.control);
    GameoverScreen g;
    g.engine->SetOrientation(Orientation::LandscapeLeft);
    g.Open(c.layout);
    ASSERT_TRUE(g.engine->layoutErrors().empty()) << g.engine->layoutErrors().front();
    EXPECT_EQ(g.platform.display.orientation, c.portrait ? Orientation::Portrait : Orientation::LandscapeLeft);
    // In the regular layout the play button sits inside its category's panel and cannot be clicked
    // while that is hidden; two steps lead from 1 to 3. In kOtherController the button is outside
    // the panels and works at once.
    if (!c.layout && std::string(c.control) == "btnplaypack3") {
      EXPECT_FALSE(g.Click(c.control)) << "category 3's panel is not shown yet";
      g.Click("btnnext");
      g.Click("btnnext");
    }
    ASSERT_TRUE(g.Click(c.control));
    g.Frame();
    EXPECT_EQ(g.engine->screenName(), c.screen);
    // Going back must leave the category at 0; only a play button sets it.
    EXPECT_EQ(GameData::Category(), c.category);
  }
}

TEST(Gameover, EndGameFromARunningGameThenANewGameWithTheSameRoster) {
  StartedGame g(Feed(30, 4), {"Ann", "Bob", "Cy"});
  g.Advance(0.6);
  // The button alone does not end the game. It opens a confirmation, and the screen changes only
  // after "yes" and a frame.
  ASSERT_TRUE(g.Click("btnendgame"));
  EXPECT_EQ(g.Text("txtconfirm"), "End this game?");
  EXPECT_EQ(g.Text("txtconfirmyes"), "End it");
  ASSERT_TRUE(g.Click("btnconfirmyes"));
  g.Frame();
  ASSERT_EQ(g.engine->screenName(), "Gameover");
  EXPECT_TRUE(g.engine->layoutErrors().empty()) << g.engine->layoutErrors().front();
  // The old manager must be gone by now, so that the instance seen after the restart can only be
  // the new game's.
  EXPECT_EQ(GameplayManager::instance, nullptr);
  EXPECT_EQ(g.platform.display.orientation, Orientation::Portrait);

  // Category 4 is one step back from 1.
  ASSERT_TRUE(g.Click("btnprevious"));
  ASSERT_TRUE(g.Click("btnplaypack4"));
  g.Frame();
  ASSERT_EQ(g.engine->screenName(), "Gameplay");
  ASSERT_NE(GameplayManager::instance, nullptr);
  EXPECT_EQ(g.platform.display.orientation, Orientation::LandscapeLeft);
  // The names were entered for the first game only and must carry over through the game-over
  // screen.
  EXPECT_EQ(*GameplayManager::instance->players, (Roster{"Ann", "Bob", "Cy"}));
  EXPECT_EQ(GameplayManager::instance->iCategory, 4);
  // One request comes from the first game and one from the new one, so last() is the new game's.
  // Its filter must carry the chosen category and the size of the roster, 3.
  ASSERT_EQ(g.platform.web.posts().size(), 2u);
  const auto query = tovalo::fake::Web::Field(g.platform.web.last(), "query");
  ASSERT_TRUE(query.has_value());
  EXPECT_NE(query->find("category = 4 AND players <= 3"), std::string::npos) << *query;
  // Answers the request at index 1, the second one, since the first belongs to the game that
  // ended.
  g.platform.web.Succeed(1, Feed(10, 2));
  g.Frame();
  EXPECT_NE(g.Text("tmpdare"), "") << "the new game deals its first card";
}

// "Play this" on the Teams panel: two team names, asked for there (or those of
// the last team game), never the players as teams; the other panels play the
// stored players even right after a team game.
TEST(Gameover, TheTeamPanelAsksForTwoTeamNames) {
  struct Case {
    const char* lastTeams[2];  // the team game before, {"", ""} for none
    // nullptr and "" differ: nullptr leaves the field with the name from the last team game, while
    // "" blanks it. So {"", nullptr} over Owls and Foxes is refused and the focus goes to the
    // first field.
    const char* typed[2];      // nullptr keeps what the field shows
    // The first blank field gets the focus: with nothing typed that is team 1, with only "Red"
    // typed it is team 2.
    const char* focus;         // "" when the game starts
  } cases[] = {
      {{"", ""}, {nullptr, nullptr}, "inputteam1"},
      {{"", ""}, {"Red", nullptr}, "inputteam2"},
      {{"", ""}, {"Red", "Blue"}, ""},
      {{"Owls", "Foxes"}, {nullptr, nullptr}, ""},
      {{"Owls", "Foxes"}, {"", nullptr}, "inputteam1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lastTeams[0]) + "/" + (c.typed[0] ? c.typed[0] : "-"));
    GameHarness g;
    // The stored players are one text joined by "=". They are set apart from the current roster so
    // that the test can tell which of the two a game was started with.
    g.platform.prefs.SetString("brevoxplayers", "Ann=Bob=Cy");
    g.SetRoster({"Ann", "Bob", "Cy"});
    // Must come before the load, because the fields are filled from these names when the screen
    // opens.
    if (*c.lastTeams[0]) GameData::TeamNames({c.lastTeams[0], c.lastTeams[1]});
    g.Load("Gameover");
    EXPECT_EQ(g.Object("inputteam1").input()->text(), c.lastTeams[0]);
    EXPECT_EQ(g.Object("inputteam2").input()->text(), c.lastTeams[1]);
    for (int i = 0; i < 2; ++i)
      if (c.typed[i]) g.Object(i ? "inputteam2" : "inputteam1").input()->SetText(c.typed[i]);
    ASSERT_TRUE(g.Click("btnnext"));  // panel 2
    ASSERT_TRUE(g.Click("btnplaypack2"));
    g.Frame();
    // A refused start stays on the screen, focuses the blank field and shows the notice. No game
    // exists then, so the checks after this block are skipped.
    if (*c.focus) {
      EXPECT_EQ(g.engine->screenName(), "Gameover");
      EXPECT_TRUE(g.Object(c.focus).input()->focused());
      EXPECT_TRUE(g.Shown("objnotice"));
      EXPECT_EQ(g.Text("objnotice"), "Give both teams a name.");
      continue;
    }
    ASSERT_EQ(g.engine->screenName(), "Gameplay");
    // A typed name wins and an untouched field supplies the last game's, so the fourth case plays
    // Owls against Foxes with nothing typed.
    const Roster teams{c.typed[0] ? c.typed[0] : c.lastTeams[0], c.typed[1] ? c.typed[1] : c.lastTeams[1]};
    EXPECT_EQ(*GameplayManager::instance->players, teams);
    // Panel and category numbers differ here: the play button of panel 2 starts category 3.
    EXPECT_EQ(GameplayManager::instance->iCategory, 3);
    // The names are also kept for the next visit, where they fill the fields again.
    EXPECT_EQ(GameData::TeamNames(), teams);
  }

  // Right after a team game, another panel plays the stored players.
  GameHarness g;
  g.platform.prefs.SetString("brevoxplayers", "Ann=Bob=Cy");
  // Puts the roster in the state a team game leaves: two team names in play, the three players
  // only in the preferences. Panel 1 must start from the preferences, or Red and Blue would be
  // dealt cards as players.
  g.SetRoster({"Red", "Blue"});
  g.Load("Gameover");
  ASSERT_TRUE(g.Click("btnplaypack1"));
  g.Frame();
  ASSERT_EQ(g.engine->screenName(), "Gameplay");
  EXPECT_EQ(*GameplayManager::instance->players, (Roster{"Ann", "Bob", "Cy"}));
}
