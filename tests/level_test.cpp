// The category screen, the soft wording and the run from the first screen to a card.
#include <gtest/gtest.h>

#include "deck_support.h"
#include "game/content/ContentService.h"
#include "game/screens/LevelManager.h"
#include "setup_support.h"

using Names = std::vector<std::string>;

namespace {

// The category screen, opened for Ann and Bob. The roster is set before Load, so the screen finds
// its players when it starts.
struct LevelScreen : GameHarness {
  LevelScreen() {
    SetRoster({"Ann", "Bob"});
    Load("Level");
  }
  // Sets the text without ending the edit, so the button tests below also cover what is still
  // being typed.
  void Type(const std::string& field, const std::string& text) { Object(field).input()->SetText(text); }
  // How often the big button sound has played; the tests read it as the sign that a start was
  // accepted (1) or refused (0).
  int BigSounds() { return Object("soundbigbtn").audio()->playCount(); }
};

}  // namespace

// Two starts in one run, each checked just before and just after its wait. The first must still be
// on Level at 2.35 s and in Gameplay after 2.45 s, the second must still be on Level at 0.25 s and
// in Gameplay after 0.35 s.
TEST(Category, WaitsLongAtTheFirstStartOfARunAndBrieflyLater) {
  LevelScreen s;
  EXPECT_TRUE(s.engine->layoutErrors().empty()) << s.engine->layoutErrors().front();
  EXPECT_EQ(s.platform.display.orientation, tovalo::Orientation::Portrait);
  ASSERT_TRUE(s.Click("btnlevel3"));
  EXPECT_EQ(GameData::Category(), 3);
  EXPECT_EQ(s.BigSounds(), 1);
  EXPECT_TRUE(s.Shown("objwaitloading"));
  s.Advance(2.35);
  EXPECT_EQ(s.engine->screenName(), "Level");
  EXPECT_TRUE(s.Shown("objwaitloading"));
  s.Advance(0.1);
  s.Frame();
  EXPECT_EQ(s.engine->screenName(), "Gameplay");
  EXPECT_TRUE(LevelManager::isloadedcontent);

  // isloadedcontent is true by now and belongs to the class, not to one screen, so this second
  // visit starts in the state the first one left behind.
  s.Load("Level");
  s.Click("btnlevel0");
  s.Advance(0.25);
  EXPECT_EQ(s.engine->screenName(), "Level");
  s.Advance(0.1);
  s.Frame();
  EXPECT_EQ(s.engine->screenName(), "Gameplay");
}

// Category 2 starts only when neither team field is empty. The empty field takes the focus, the
// first one when both are empty. A single space counts as a name, as the last row shows.
TEST(Category, TeamCategoryTakesBothTeamNamesInOrder) {
  struct Row {
    const char* team1;
    const char* team2;
    const char* focused;  // "" when the game starts
  } rows[] = {{"Red", "Blue", ""},
              {"", "Blue", "inputteam1"},
              {"Red", "", "inputteam2"},
              {"", "", "inputteam1"},
              {" ", " ", ""}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.team1) + "/" + r.team2);
    LevelScreen s;
    // Stored so the check at the end of the loop can show that team names never overwrite the
    // saved roster, whether the start is refused or accepted.
    s.platform.prefs.SetString("brevoxplayers", "Ann=Bob");
    // Kept from before the click to tell a replaced list from an edited one. A refused start must
    // leave PlayerList() equal to this, and an accepted one must put the team names in a different
    // list while this one still reads Ann, Bob.
    RosterRef roster = GameData::PlayerList();
    s.Type("inputteam1", r.team1);
    s.Type("inputteam2", r.team2);
    s.Click("btnlevel2");
    // The category is stored even when the missing team name stops the start.
    EXPECT_EQ(GameData::Category(), 2);
    if (*r.focused) {
      EXPECT_TRUE(s.Object(r.focused).input()->focused());
      EXPECT_EQ(GameData::PlayerList(), roster);
      EXPECT_EQ(s.BigSounds(), 0);
      EXPECT_FALSE(s.Shown("objwaitloading"));
      EXPECT_TRUE(s.Shown("objnotice"));
      EXPECT_EQ(s.Text("objnotice"), "Give both teams a name.");
    } else {
      EXPECT_FALSE(s.Shown("objnotice"));
      EXPECT_EQ(*GameData::PlayerList(), (Names{r.team1, r.team2}));
      EXPECT_EQ(*roster, (Names{"Ann", "Bob"})) << "the roster's list object is not touched";
      EXPECT_EQ(s.BigSounds(), 1);
      EXPECT_TRUE(s.Shown("objwaitloading"));
    }
    EXPECT_EQ(s.platform.prefs.GetString("brevoxplayers"), "Ann=Bob");
  }
}

// Both team fields are filled here, so a category that wrongly read them would swap the roster for
// Red and Blue.
TEST(Category, OtherCategoriesIgnoreTheTeamFields) {
  for (int category : {0, 1, 3, 4}) {
    LevelScreen s;
    RosterRef roster = GameData::PlayerList();
    s.Type("inputteam1", "Red");
    s.Type("inputteam2", "Blue");
    s.Click("btnlevel" + std::to_string(category));
    EXPECT_EQ(GameData::Category(), category);
    EXPECT_EQ(GameData::PlayerList(), roster) << category;
  }
}

TEST(Category, TitleFollowsTheSoftFlagAndBackGoesToPlayersAtOnce) {
  {
    LevelScreen s;
    EXPECT_EQ(s.Text("wtf_title"), s.platform.localization.Term("Cat1"));
    s.Click("btnback");
    s.Frame();
    EXPECT_EQ(s.engine->screenName(), "Player");
    EXPECT_EQ(s.Object("soundbigbtn").audio()->playCount(), 0);
  }
  GameData::Soft(true);
  LevelScreen s;
  // Set again once the harness exists, then the screen is loaded anew, so the title is chosen with
  // the flag known to be on.
  GameData::Soft(true);
  s.Load("Level");
  EXPECT_EQ(s.Text("wtf_title"), s.platform.localization.Term("Cat1 soft"));
  // Without this, two equal terms would let the check above pass even if the flag were ignored.
  EXPECT_NE(s.Text("wtf_title"), s.platform.localization.Term("Cat1"));
}

// ---- Soft wording ----

TEST(SoftLookup, AsksOnceAVisitAndOnlyElevenMeansSoft) {
  // One answer to the lookup and the state it must leave. A successful answer is soft only when it
  // is exactly "11", so "111" and "11" with a line break are not. Each failure counts as soft and
  // logs an error, and HTTP 500 does so whatever its body says.
  struct Row {
    const char* name;
    // A function rather than a body text, because a row may succeed, fail in one of two ways or
    // give no answer at all.
    std::function<void(tovalo::fake::Web&)> answer;
    bool soft;
    bool errorLine;
    double before = 0;  // seconds that pass before the answer
  } rows[] = {
      {"11", [](auto& w) { w.Succeed(0, "11"); }, true, false},
      {"0", [](auto& w) { w.Succeed(0, "0"); }, false, false},
      {"1", [](auto& w) { w.Succeed(0, "1"); }, false, false},
      {"111", [](auto& w) { w.Succeed(0, "111"); }, false, false},
      {"empty", [](auto& w) { w.Succeed(0, ""); }, false, false},
      {"11 and a line break", [](auto& w) { w.Succeed(0, "11\n"); }, false, false},
      {"network error", [](auto& w) { w.FailNetwork(0); }, true, true},
      {"HTTP 500", [](auto& w) { w.FailStatus(0, 500, "11"); }, true, true},
      {"no answer within the time limit", [](auto&) {}, true, true, tovalo::kWebTimeLimitSeconds + 0.1},
      {"0 just after the time limit", [](auto& w) { w.Succeed(0, "0"); }, true, true,
       tovalo::kWebTimeLimitSeconds + 0.1},
      {"0 just before the time limit", [](auto& w) { w.Succeed(0, "0"); }, false, false,
       tovalo::kWebTimeLimitSeconds - 0.1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RosterScreen s;
    s.Open();
    ASSERT_EQ(s.platform.web.posts().size(), 1u);
    const auto& post = s.platform.web.last();
    EXPECT_EQ(post.url, ContentService::BaseUrl() + "/Vyk/getcategorycontentpost.php");
    EXPECT_EQ(tovalo::fake::Web::Field(post, "query"),
              "Select soft from Soft_manager where app = 'Tovalo' AND version = '2.1.7' AND platform = 1");
    EXPECT_EQ(tovalo::fake::Web::Field(post, "rownbr"), "1");
    EXPECT_EQ(post.form.front().name, "query");
    // The time passes before the answer is given. At 0.1 s over the limit the lookup has already
    // ended as soft, so a late "0" must change nothing; at 0.1 s under it the same "0" still
    // counts.
    s.Advance(r.before);
    r.answer(s.platform.web);
    s.Frame();
    EXPECT_EQ(GameData::Soft(), r.soft);
    // Exactly one line: a late answer must not log a second outcome after the time limit has
    // logged the first.
    EXPECT_EQ(s.platform.log.Count(r.soft ? "Is soft : True" : "Is soft : False"), 1u) << "one outcome a lookup";
    EXPECT_EQ(s.platform.log.Contains("error"), r.errorLine);
    EXPECT_TRUE(s.platform.log.Contains(r.soft ? "Is soft : True" : "Is soft : False"));
    EXPECT_EQ(s.Text("playtxt_in_playbtn_tmp"), s.platform.localization.Term(r.soft ? "Cheers soft" : "Cheers"));
  }
}

TEST(SoftLookup, AnAnswerAfterLeavingTheScreenIsDropped) {
  RosterScreen s;
  s.Open();
  // Read before leaving, because the label belongs to the roster screen.
  const std::string caption = s.Text("playtxt_in_playbtn_tmp");
  s.Load("Level");
  // "11" would switch the soft wording on if the lookup outlived its screen, so a flag that stays
  // false shows the answer was dropped.
  s.platform.web.Succeed(0, "11");
  s.Frame();
  EXPECT_FALSE(GameData::Soft());
  EXPECT_FALSE(s.platform.log.AnyStartsWith("Is soft"));
  EXPECT_EQ(caption, s.platform.localization.Term("Cheers")) << "the layout's caption until an answer comes";
}

// ---- The whole way from an empty store to a card ----

TEST(FirstRun, FromTheRosterToTheFirstCard) {
  RosterScreen s;
  s.Open();
  // Request 0 is the soft lookup that opening the roster sends; the card download further down is
  // request 1.
  s.platform.web.Succeed(0, "0");
  s.Add("Ann");
  s.Add("Bob");
  s.Type("inputmax", "4");
  s.Object("inputmax").input()->EndEdit();
  s.Type("inputmin", "2");
  s.Object("inputmin").input()->EndEdit();
  s.Frame();
  EXPECT_EQ(s.platform.prefs.GetString("brevoxplayers"), "Ann=Bob");
  s.Click("btnplay");
  s.Advance(0.6);
  ASSERT_EQ(s.engine->screenName(), "Level");
  s.Click("btnlevel1");
  // Longer than the wait at the first start of a run, which ends between 2.35 and 2.45 s.
  s.Advance(2.5);
  ASSERT_EQ(s.engine->screenName(), "Gameplay");
  ASSERT_EQ(s.platform.web.posts().size(), 2u);
  EXPECT_EQ(s.platform.web.last().url, ContentService::BaseUrl() + "/QARN/getcontentjson.php");

  // Forgets the draws made so far, so the search below sees only those made from the download
  // answer on.
  s.platform.random.ClearCalls();
  s.platform.web.Succeed(1, Feed(25, 3));
  s.Frame();
  const std::string card = s.Text("tmpdare");
  ASSERT_FALSE(card.empty());
  EXPECT_NE(card.find("Bob"), std::string::npos) << card << ": the turn goes to the second player first";
  EXPECT_EQ(GameplayManager::instance->iMinSip, 2);
  EXPECT_EQ(GameplayManager::instance->iMaxSip, 4);
  bool drewSips = false;
  // The upper bound of a draw is exclusive: a minimum of 2 and a maximum of 4 are asked for as lo
  // 2, hi 5, and 5 itself must not come back.
  for (const auto& c : s.platform.random.calls())
    if (c.lo == 2 && c.hi == 5) drewSips = c.value >= 2 && c.value <= 4;
  EXPECT_TRUE(drewSips) << "the sip amount is drawn from 2 to 4";
  EXPECT_EQ(s.platform.prefs.GetInt("todaygamecount"), 1);
}
