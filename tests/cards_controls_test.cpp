// The gameplay screen's controls: the card animation, votes, the rate dare,
// the bottom bar, the way back, and switching category during a game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck_support.h"
#include "game/content/ContentService.h"
#include "game/core/ChallengeVote.h"

using tovalo::GameObject;
using tovalo::Orientation;

namespace {

// Walks depth first and puts a parent before its children. It does not ask whether an object is
// shown, so buttons on hidden panels are collected too.
void CollectButtons(GameObject& o, std::vector<GameObject*>& out) {
  if (o.button()) out.push_back(&o);
  for (std::size_t i = 0; i < o.childCount(); ++i) CollectButtons(*o.child(i), out);
}

// std::count returns a signed type; the cast lets the result be compared with size_t sums without
// a sign mismatch.
std::size_t CountOf(const std::vector<std::string>& history, const std::string& entry) {
  return static_cast<std::size_t>(std::count(history.begin(), history.end(), entry));
}

std::string ExpectedVoteAddress() {
  // With the build's default settings the vote goes to the content host over https.
  if (std::string(TOVALO_CONTENT_BASE_URL) == "http://127.0.0.1:8080" && std::string(TOVALO_VOTE_BASE_URL).empty())
    return "https://127.0.0.1:8080/QV/postupdate.php";
  // For other build settings the host comes from the service itself, so there the comparison pins
  // only the path.
  return ContentService::VoteBaseUrl() + "/QV/postupdate.php";
}

// Asks the real layouts and remembers which screens were asked for.
class RecordingLayouts : public tovalo::LayoutSource {
 public:
  bool Load(std::string_view screen, tovalo::LayoutNode& root, std::string& error) override {
    // Recorded before the load runs, so a screen whose layout fails to load is still listed. The
    // view is copied into a string and stays valid after the call.
    asked.emplace_back(screen);
    return inner.Load(screen, root, error);
  }
  tovalo::HtmlLayoutSource inner{std::string(TOVALO_SOURCE_DIR) + "/layout"};
  std::vector<std::string> asked;
};

}  // namespace

TEST(GameplayControls, EveryControlOfTheScreenIsBound) {
  StartedGame g(Feed(30, 4));
  g.Click("btnmoremode");
  g.Advance(0.6);  // the panel is up and its controller has started
  ASSERT_TRUE(g.Shown("moremodeScreen"));
  // As the message is built only on failure, front() is reached only when there is an error to
  // print.
  EXPECT_TRUE(g.engine->layoutErrors().empty()) << g.engine->layoutErrors().front();
  std::vector<GameObject*> buttons;
  for (std::size_t i = 0; i < g.engine->rootCount(); ++i) CollectButtons(*g.engine->root(i), buttons);
  // Without a lower bound the loop below would pass on an empty list and prove nothing.
  EXPECT_GE(buttons.size(), 15u);
  for (GameObject* b : buttons) EXPECT_TRUE(b->button()->bound()) << b->name();
}

TEST(GameplayControls, FirstCardShowsAtOnceLaterCardsHideForHalfASecond) {
  StartedGame g(Feed(30, 0));
  // The references are taken once and read again after each step, so the checks follow the same
  // animator and button throughout.
  auto& card = *g.Object("animcontent").animator();
  auto& next = *g.Object("clicknextButton").button();
  EXPECT_EQ(g.Played("animcontent"), std::vector<std::string>{"isShow=true"});
  EXPECT_TRUE(next.interactable());
  // The manager's isShow is separate from the animator's parameter of the same name: here the
  // first is false although the second was just set to true.
  EXPECT_FALSE(g.gm->isShow);

  const std::string first = g.Text("tmpdare");
  ASSERT_TRUE(g.Click("clicknextButton"));
  EXPECT_FALSE(card.GetBool("isShow"));
  EXPECT_FALSE(next.interactable());
  EXPECT_NE(g.Text("tmpdare"), first) << "the new text is set while the card is hidden";
  const int shown = g.gm->chalengecount;
  EXPECT_FALSE(g.Click("clicknextButton")) << "a second tap while hidden";
  EXPECT_EQ(g.gm->chalengecount, shown);
  // 0.45 s and then 0.1 s put one check on each side of the half second: still hidden at 0.45,
  // shown again at 0.55.
  g.Advance(0.45);
  EXPECT_FALSE(card.GetBool("isShow"));
  EXPECT_FALSE(next.interactable());
  g.Advance(0.1);
  EXPECT_TRUE(card.GetBool("isShow"));
  EXPECT_TRUE(next.interactable());
  // The full history also shows that the refused tap did not restart the animation; a restart
  // would have left a second "isShow=false".
  EXPECT_EQ(g.Played("animcontent"), (std::vector<std::string>{"isShow=true", "isShow=false", "isShow=true"}));
}

TEST(Votes, StatementAndAddressForLikeDislikeAndOfflineCards) {
  struct Case {
    std::string feed;  // "" plays the offline set, whose ids are -1
    const char* button;
    const char* query;
  } cases[] = {
      {Feed(1, 0, 57), "btnlike", "UPDATE Corvane SET good = good+1 WHERE id=57"},
      {Feed(1, 0, 57), "btndislike", "UPDATE Corvane SET bad = bad+1 WHERE id=57"},
      {"", "btnlike", "UPDATE Corvane SET good = good+1 WHERE id=-1"},
      {"", "btndislike", "UPDATE Corvane SET bad = bad+1 WHERE id=-1"},
  };
  for (const Case& c : cases) {
    StartedGame g(c.feed);
    g.Advance(0.6);
    const int shown = g.gm->chalengecount;
    ASSERT_TRUE(g.Click(c.button));
    // Post 0 is the content request and post 1 the vote. The offline rows count two as well, since
    // the game asks for content before it falls back to its own set.
    ASSERT_EQ(g.platform.web.posts().size(), 2u);
    const auto& vote = g.platform.web.last();
    EXPECT_EQ(vote.url, ExpectedVoteAddress());
    ASSERT_EQ(vote.form.size(), 1u) << "no rownbr";
    EXPECT_EQ(vote.form[0].name, "query");
    EXPECT_EQ(vote.form[0].value, c.query);
    EXPECT_EQ(g.gm->chalengecount, shown + 1) << "a rating moves on to the next card";

    // Nobody waits for the answer: a failure changes nothing on screen.
    const std::string text = g.Text("tmpdare");
    // The log length is taken before the failure so that a line written about it would be noticed.
    const std::size_t lines = g.platform.log.lines().size();
    // Index 1 is the vote, not the content request.
    g.platform.web.FailNetwork(1);
    g.Advance(0.6);
    EXPECT_EQ(g.Text("tmpdare"), text);
    EXPECT_EQ(g.platform.log.lines().size(), lines);
    ASSERT_TRUE(g.Click("clicknextButton"));
    // One step came from the rating and one from this tap, so the failed vote did not block the
    // controls.
    EXPECT_EQ(g.gm->chalengecount, shown + 2);
  }
  // The smallest int is written as a subtraction because 2147483648 does not fit in an int before
  // the minus is applied. All its digits must reach the statement.
  EXPECT_EQ(ChallengeVote::Statement(true, -2147483647 - 1), "UPDATE Corvane SET good = good+1 WHERE id=-2147483648");
}

// The dare needs three things at once: "showratedare" stored as 1, at least one earlier game
// today, and a card 20 that is not a duel. Each refused row breaks one of them; an absent flag
// counts like 0.
TEST(RateDare, CardTwentyOfASecondGameTodayAsksForARating) {
  struct Case {
    int showratedare;  // -1: absent
    int gamesBefore;   // "todaygamecount" before this game
    bool duelAt20;     // card 20 is a duel: the dare is not moved to a later card
    bool offered;
  } cases[] = {{1, 1, false, true},  {1, 4, false, true},   {1, 0, false, false},
               {0, 3, false, false}, {-1, 3, false, false}, {1, 1, true, false}};
  for (const Case& c : cases) {
    GameHarness g;
    g.SetRoster({"Ann", "Bob", "Cy"});
    // Equal ends fix the sip amount at 2 for the whole game.
    g.platform.prefs.SetInt("tovalomin", 2);
    g.platform.prefs.SetInt("tovalomax", 2);
    // For -1 nothing is written, which tests the missing key rather than a stored -1.
    if (c.showratedare >= 0) g.platform.prefs.SetInt("showratedare", c.showratedare);
    g.platform.prefs.SetInt("todaygamecount", c.gamesBefore);
    g.Load("Gameplay");
    auto* gm = GameplayManager::instance;
    g.platform.web.Succeed(0, Feed(45, c.duelAt20 ? 6 : 0));
    g.Frame();
    int dares = 0;
    // Going on to card 42 passes card 40 as well, so a dare that came back every twenty cards
    // would be caught.
    for (int card = 1; card <= 42; ++card) {
      const bool dare = g.Shown("objbtnrate");
      dares += dare;
      EXPECT_EQ(dare, c.offered && card == 20) << "card " << card;
      // The store button takes the place of the like and dislike buttons; the two are not up
      // together.
      EXPECT_EQ(g.Shown("objlikedislike"), !dare);
      if (dare) {
        const std::string player = (*gm->players)[static_cast<std::size_t>(gm->iUserSelected)];
        EXPECT_EQ(g.Text("tmpdare"),
                  "Dare: " + tovalo::PlainRun(player) +
                      ", rate Tovalo in the store right now and tell the group how many stars you gave!");
        EXPECT_EQ(g.Text("tmptitle"), "");
        // Showing the dare already clears the flag, before the button is tapped, so a player who
        // ignores it is not asked again.
        EXPECT_EQ(g.platform.prefs.GetInt("showratedare"), 0);
        const std::string done = g.platform.prefs.GetString("listquestiondone_qv0");
        // Takes the last id of a comma-separated list: "3,17,42" gives "42". With a single id
        // rfind finds nothing, npos + 1 wraps to 0, and the whole string is compared.
        EXPECT_EQ(done.substr(done.rfind(',') + 1), std::to_string(gm->chalengeCurrent.id))
            << "the challenge drawn for the turn counts as shown";
        ASSERT_TRUE(g.Click("btnrate"));
        EXPECT_EQ(g.platform.browser.opened, std::vector<std::string>{TOVALO_STORE_URL});
      }
      ASSERT_EQ(gm->chalengecount, card);
      // A duel is due when currentduelcount reaches duelturn. Making them equal on card 19 turns
      // card 20 into a duel, and 99999 keeps duels away from the other cards. This has to be set
      // before clickNext, which picks the next card.
      if (c.duelAt20) gm->duelturn = card == 19 ? gm->currentduelcount : 99999;
      // Lets the half second of the card animation pass before the next card is asked for.
      g.Advance(0.6);
      gm->clickNext();
    }
    EXPECT_EQ(dares, c.offered ? 1 : 0);
  }
}

TEST(GameplayControls, BottomBarAndWayBack) {
  // Declared before the harness so that it is destroyed after it: the engine owned by g is given a
  // reference to these layouts.
  RecordingLayouts layouts;
  GameHarness g;
  // The harness comes with an engine of its own; it is replaced before the first Load so that
  // every screen request goes through the recorder.
  g.engine = std::make_unique<tovalo::Engine>(g.platform.services(), layouts, g.registry);
  // The sink is set per engine, so the new one needs it as well.
  g.engine->SetViewSink(&g.platform.view);
  g.SetRoster({"Ann", "Bob"});
  g.Load("Gameplay");
  ASSERT_TRUE(g.Click("btnbot"));
  EXPECT_EQ(g.Played("animbot"), std::vector<std::string>{"trigger:switch"});
  // Leaving asks first; "keep playing" stays, "leave" goes at the next frame.
  ASSERT_TRUE(g.Click("btnback"));
  EXPECT_TRUE(g.Shown("objconfirm"));
  EXPECT_EQ(g.Text("txtconfirm"), "Leave this game?");
  ASSERT_TRUE(g.Click("btnconfirmno"));
  g.Frame();
  EXPECT_FALSE(g.Shown("objconfirm"));
  // A frame has passed since "keep playing", so a load queued by mistake would already be listed.
  EXPECT_EQ(layouts.asked, std::vector<std::string>{"Gameplay"});
  ASSERT_TRUE(g.Click("btnback"));
  ASSERT_TRUE(g.Click("btnconfirmyes"));
  EXPECT_EQ(layouts.asked, std::vector<std::string>{"Gameplay"}) << "the load waits for the next frame";
  g.Frame();
  EXPECT_EQ(layouts.asked, (std::vector<std::string>{"Gameplay", "Player"}));
}

TEST(MoreModes, OpensInPortraitAfterTheFade) {
  StartedGame g(Feed(30, 0));
  (void)g.Object("fadeObj");
  ASSERT_TRUE(g.Click("btnmoremode"));
  EXPECT_EQ(g.Played("fadeObj"), std::vector<std::string>{"play:FadeIn"});
  EXPECT_FALSE(g.Shown("moremodeScreen"));
  // At 0.45 s the screen is still landscape and the panel hidden; by 0.55 s both have changed. The
  // turn of the display is thus covered by the fade.
  g.Advance(0.45);
  EXPECT_FALSE(g.Shown("moremodeScreen"));
  EXPECT_EQ(g.platform.display.orientation, Orientation::LandscapeLeft);
  g.Advance(0.1);
  EXPECT_TRUE(g.Shown("moremodeScreen"));
  EXPECT_EQ(g.platform.display.orientation, Orientation::Portrait);
  EXPECT_EQ(g.Played("fadeObj"), (std::vector<std::string>{"play:FadeIn", "play:FadeOut"}));

  // Back closes it and the game goes on as it was.
  const auto players = g.gm->players;
  const int shown = g.gm->chalengecount;
  ASSERT_TRUE(g.Click("btnmoreback"));
  g.Advance(0.45);
  EXPECT_TRUE(g.Shown("moremodeScreen"));
  g.Advance(0.1);
  EXPECT_FALSE(g.Shown("moremodeScreen"));
  EXPECT_EQ(g.platform.display.orientation, Orientation::LandscapeLeft);
  EXPECT_EQ(g.Played("fadeObj").back(), "play:FadeOut");
  // The players are held by shared pointer, so this compares identity: the game keeps the very
  // same roster object, not an equal copy.
  EXPECT_EQ(g.gm->players, players);
  EXPECT_EQ(g.gm->chalengecount, shown);
  // Still only the first content request: opening and closing the panel does not fetch anything.
  EXPECT_EQ(g.platform.web.posts().size(), 1u);
}

// Levels 0 and 2 keep the roster whatever is stored. The others replace it with the stored names
// split at "=": "Dee==Eve" gives three names with an empty one in the middle, "" gives one empty
// name, and a missing key gives no names.
TEST(MoreModes, CategorySwitchKeepsTurnsAndCounters) {
  struct Case {
    int lvl;
    const char* stored;  // "brevoxplayers"; nullptr: absent
    bool keepsRoster;
    Roster roster;  // when not kept
    // The service numbers its categories differently from the panel: 1 becomes 2, 2 becomes 3 and
    // 3 becomes 1, while 0 and 4 stay.
    int server;
  } cases[] = {
      {0, "Dee=Eve", true, {}, 0},   {0, nullptr, true, {}, 0},
      {2, "Dee=Eve", true, {}, 3},   {2, nullptr, true, {}, 3},
      {1, "Dee", false, {"Dee"}, 2}, {3, "Dee=Eve", false, {"Dee", "Eve"}, 1},
      {3, nullptr, false, {}, 1},    {3, "Dee==Eve", false, {"Dee", "", "Eve"}, 1},
      {4, "", false, {""}, 4},
  };
  for (const Case& c : cases) {
    const std::string label = "lvl " + std::to_string(c.lvl) + " stored " + (c.stored ? c.stored : "none");
    StartedGame g(Feed(30, 4));
    if (c.stored) g.platform.prefs.SetString("brevoxplayers", c.stored);
    // Moves the counters away from their starting values; otherwise a switch that reset them could
    // look like one that kept them.
    for (int i = 0; i < 7; ++i) g.Next();
    auto* gm = g.gm;
    g.Click("btnmoremode");
    g.Advance(0.6);
    ASSERT_TRUE(g.Shown("moremodeScreen")) << label;

    const auto session = GameData::PlayerList();
    // A copy of the names beside the pointer: the pointer shows a replaced list, the copy shows a
    // list changed in place.
    const Roster sessionNames = *session;
    const auto playersBefore = gm->players;
    const int count = gm->chalengecount, turn = gm->iUserSelected, duel = gm->iNextDuel;
    const int games = g.platform.prefs.GetInt("todaygamecount");
    const auto fade = g.Played("fadeObj");
    // Opening the panel has already faded once, so later fades are counted from here.
    const std::size_t fadeIns = CountOf(fade, "play:FadeIn");

    // Called directly because the button for level 2 opens the team-name entry instead of starting
    // at once.
    if (c.lvl == 2)
      gm->StartGameWhilePlaying(2);
    else
      ASSERT_TRUE(g.Click("btnmode" + std::to_string(c.lvl))) << label;

    EXPECT_EQ(g.Text("tmptitle"), "") << label;
    EXPECT_EQ(g.Text("tmpdare"), "") << label;
    if (c.keepsRoster)
      EXPECT_EQ(gm->players, playersBefore) << label;
    else
      EXPECT_EQ(*gm->players, c.roster) << label;
    // Category 0 fades only the cards; the others close the panel through Back too.
    EXPECT_EQ(CountOf(g.Played("fadeObj"), "play:FadeIn"), fadeIns + (c.lvl == 0 ? 1 : 2)) << label;
    // The request for the new category waits until the fade has finished; just after the tap only
    // the first one exists.
    EXPECT_EQ(g.platform.web.posts().size(), 1u) << label;

    g.Advance(0.45);
    EXPECT_TRUE(g.Shown("moremodeScreen")) << label;
    g.Advance(0.1);
    EXPECT_FALSE(g.Shown("moremodeScreen")) << label;
    EXPECT_EQ(g.platform.display.orientation, Orientation::LandscapeLeft) << label;
    EXPECT_EQ(g.Played("fadeObj").back(), "play:FadeOut");
    ASSERT_EQ(g.platform.web.posts().size(), 2u) << label;
    // The space after the number ends the match, so category 1 is not found in a longer number
    // such as 10.
    EXPECT_NE(g.platform.web.last().form[0].value.find("category = " + std::to_string(c.server) + " "),
              std::string::npos)
        << label;
    EXPECT_EQ(gm->iCategory, c.server);
    // The result of the click is left unchecked, since what matters is that the card count stays
    // put.
    g.Click("clicknextButton");  // nothing to show while the new content loads
    EXPECT_EQ(gm->chalengecount, count) << label;

    // Ids from 500 up tell the new cards from those of the first feed.
    g.platform.web.Succeed(1, Feed(30, 4, 500));
    g.Frame();
    EXPECT_GE(gm->chalengeCurrent.id, 500) << "the card comes from the new content; " << label;
    EXPECT_EQ(gm->chalengecount, count + 1) << label;
    const int size = static_cast<int>(gm->players->size());
    // The turn steps on from where it was and wraps by the size of the new roster. From turn 1,
    // three players give 2, while the one-name roster gives 0; an empty roster gives 0 too.
    EXPECT_EQ(gm->iUserSelected, turn + 1 >= size ? 0 : turn + 1) << "the turn order goes on; " << label;
    EXPECT_EQ(gm->iNextDuel, duel) << label;
    EXPECT_EQ(g.platform.prefs.GetInt("todaygamecount"), games) << label;
    // The switch belongs to the running game: the category and players chosen for the session
    // stay, so the next game starts from them.
    EXPECT_EQ(GameData::Category(), 0) << label;
    EXPECT_EQ(GameData::PlayerList(), session) << label;
    EXPECT_EQ(*GameData::PlayerList(), sessionNames) << label;
    EXPECT_TRUE(g.engine->layoutErrors().empty()) << label;
  }
}

TEST(Report, AsksFirstThenPostsAndTheCardNeverComesBackOnThisPhone) {
  StartedGame g(Feed(25, 0, 100));
  g.Advance(0.6);
  const std::int32_t reported = g.gm->chalengeCurrent.id;
  // Counted here so that the report is measured against the posts already made.
  const std::size_t posts = g.platform.web.posts().size();
  ASSERT_TRUE(g.Shown("btnreport"));
  ASSERT_TRUE(g.Click("btnreport"));
  EXPECT_TRUE(g.Shown("objreportconfirm"));
  EXPECT_EQ(g.platform.web.posts().size(), posts) << "nothing is sent before the player confirms";
  ASSERT_TRUE(g.Click("btnreportcancel"));
  EXPECT_FALSE(g.Shown("objreportconfirm"));
  EXPECT_EQ(g.gm->chalengeCurrent.id, reported) << "kept: the card stays on screen";

  ASSERT_TRUE(g.Click("btnreport"));
  ASSERT_TRUE(g.Click("btnreportsend"));
  EXPECT_FALSE(g.Shown("objreportconfirm"));
  ASSERT_EQ(g.platform.web.posts().size(), posts + 1);
  EXPECT_EQ(g.platform.web.last().url, ExpectedVoteAddress());
  ASSERT_EQ(g.platform.web.last().form.size(), 1u);
  EXPECT_EQ(g.platform.web.last().form[0].value,
            "UPDATE Corvane SET reports = reports+1 WHERE id=" + std::to_string(reported));
  EXPECT_NE(g.gm->chalengeCurrent.id, reported) << "the next card follows";

  // A new game on this phone plays the same feed round and round without it.
  g.Load("Gameplay");
  g.gm = GameplayManager::instance;
  // The last post is the content request of the game just loaded; it gets the same 25 cards, the
  // reported one among them.
  g.platform.web.Succeed(g.platform.web.posts().size() - 1, Feed(25, 0, 100));
  g.Frame();
  // 60 cards are more than two rounds of the 24 that remain, so the check also covers the feed
  // being used again.
  for (int i = 0; i < 60; ++i) {
    EXPECT_NE(g.gm->chalengeCurrent.id, reported) << "card " << i;
    g.Next();
  }
}

TEST(Report, AnOfflineCardCannotBeReported) {
  StartedGame g("");  // the offline set: ids the service does not know
  g.Advance(0.6);
  // Rating stays possible offline; only the report button is withheld.
  EXPECT_TRUE(g.Shown("objlikedislike"));
  EXPECT_FALSE(g.Shown("btnreport"));
}
// A vote says it was taken while the next card comes; the panel names what is played.
TEST(GameplayControls, AVoteSaysThanksAndThePanelNamesTheCategoryPlayed) {
  struct Case {
    int category;
    const char* shown;
  } cases[] = {{0, "Now playing: Warm-up"}, {3, "Now playing: Wild"}, {2, "Now playing: Teams"}};
  for (const Case& c : cases) {
    // Adds the category to any failure message in this pass of the loop.
    SCOPED_TRACE(c.category);
    StartedGame g(Feed(30, 0), {"Ann", "Bob"});
    // Sets the category without going through the panel, so no fade or new download takes part.
    g.gm->AdjustLevelforServer(c.category);  // as a switch in the game leaves it
    g.Advance(0.6);
    ASSERT_TRUE(g.Click("btnlike"));
    EXPECT_TRUE(g.Shown("objvotetaken"));
    EXPECT_EQ(g.Text("objvotetaken"), "Thanks!");
    // Only the outcome is pinned: the thanks is up right after the tap and gone 1.3 s later.
    g.Advance(1.3);
    EXPECT_FALSE(g.Shown("objvotetaken"));
    ASSERT_TRUE(g.Click("btnmoremode"));
    EXPECT_EQ(g.Text("txtmorecurrent"), c.shown);
  }
}
