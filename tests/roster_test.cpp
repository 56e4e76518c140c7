// The roster screen: names in and out of the store, the sip range, play.
#include <gtest/gtest.h>

#include "deck_support.h"
#include "game/screens/ScreenNotice.h"
#include "setup_support.h"

using Names = std::vector<std::string>;

TEST(Roster, EmptyStoreShowsNoRowsAndTheDefaultRange) {
  RosterScreen s;
  s.Open();
  EXPECT_TRUE(s.engine->layoutErrors().empty()) << s.engine->layoutErrors().front();
  EXPECT_TRUE(s.Rows().empty());
  EXPECT_TRUE(GameData::PlayerList()->empty());
  EXPECT_EQ(s.Object("inputmin").input()->text(), "1");
  EXPECT_EQ(s.Object("inputmax").input()->text(), "5");
  EXPECT_EQ(s.platform.display.orientation, tovalo::Orientation::Portrait);
}

TEST(Roster, StoredRosterRoundTripsThroughRowsAndTheStore) {
  RosterScreen s;
  s.platform.prefs.SetString("brevoxplayers", "Ann=Bob=Cy");
  s.Open();
  EXPECT_EQ(s.Rows(), (Names{"Ann", "Bob", "Cy"}));
  // This compares pointers, not contents. The session and the screen share one list, so a change
  // made by the screen is seen by the session without copying.
  EXPECT_EQ(GameData::PlayerList(), s.pm->listPlayer) << "the session holds the screen's own list object";
  EXPECT_EQ(*GameData::PlayerList(), (Names{"Ann", "Bob", "Cy"}));

  // The equal sign separates names in the store, so it is taken out of a typed name. Kept, "A=B"
  // would come back as two players on the next visit.
  s.Add("A=B");
  EXPECT_EQ(s.Object("fieldname").input()->text(), "");
  EXPECT_EQ(s.Stored(), "Ann=Bob=Cy") << "the save waits for the next fixed step";
  s.Frame();
  EXPECT_EQ(s.Stored(), "Ann=Bob=Cy=AB");
  EXPECT_EQ(s.Rows().back(), "AB");
  EXPECT_EQ(GameData::PlayerList(), s.pm->listPlayer);
  EXPECT_EQ(GameData::PlayerList()->size(), 4u);
  EXPECT_TRUE(s.platform.log.Contains("player list count / player manager = 4"));
  EXPECT_TRUE(s.platform.log.Contains("AB"));

  s.Add("Ann");  // a name already on the roster is refused
  s.Frame();
  EXPECT_EQ(s.Stored(), "Ann=Bob=Cy=AB");

  // A new visit shows what was stored.
  s.Load("Player");
  // The rows are built again from the stored text, which shows that "AB" came through the store as
  // one name.
  EXPECT_EQ(s.Rows(), (Names{"Ann", "Bob", "Cy", "AB"}));
}

// What is typed, what the roster then holds, and the message a refusal shows.
TEST(Roster, TypedNamesAreTrimmedAndBlankOrTakenOnesRefusedWithAMessage) {
  struct Case {
    // Text is cleaned before it is judged: equal signs go, then the spaces at both ends, including
    // the wider Unicode ones. So " = " counts as empty, and " ann " clashes with "Ann" because
    // case is ignored in the comparison.
    const char* typed;
    const char* added;   // "" when refused
    const char* notice;  // the term shown, "" when none
  } cases[] = {
      {"  Dee  ", "Dee", ""},
      {"\tEve\n", "Eve", ""},
      {"\xC2\xA0"
       "Flo"
       "\xE3\x80\x80",
       "Flo", ""},                   // no-break and ideographic spaces
      {"Mary Ann", "Mary Ann", ""},  // spaces inside stay
      {"   ", "", "Name empty notice"},
      {" = ", "", "Name empty notice"},
      {"\xE2\x80\x83", "", "Name empty notice"},  // an em space alone
      {"Ann", "", "Name taken notice"},
      {" ann ", "", "Name taken notice"},  // case and ends do not make another name
      {"Anna", "Anna", ""},
      {"Zo\xC3\xAB", "Zo\xC3\xAB", ""},
  };
  for (const Case& c : cases) {
    RosterScreen s;
    s.platform.prefs.SetString("brevoxplayers", "Ann=Bob");
    s.Open();
    // The focus is taken away first, so finding it on the field afterwards shows that the add put
    // it there, after a refusal as well as a success.
    s.engine->SetFocus(nullptr);
    s.Add(c.typed);
    s.Frame();
    EXPECT_TRUE(s.Object("fieldname").input()->focused()) << "the field keeps the focus: " << c.typed;
    const bool shown = s.Shown("objnotice");
    if (*c.added) {
      EXPECT_EQ(s.Rows(), (Names{"Ann", "Bob", c.added})) << c.typed;
      EXPECT_EQ(s.Stored(), std::string("Ann=Bob=") + c.added);
      EXPECT_EQ(s.Object("fieldname").input()->text(), "");
      EXPECT_FALSE(shown) << c.typed;
    } else {
      EXPECT_EQ(s.Rows(), (Names{"Ann", "Bob"})) << c.typed;
      EXPECT_EQ(s.Stored(), "Ann=Bob");
      ASSERT_TRUE(shown) << c.typed;
      EXPECT_EQ(s.Text("objnotice"), s.platform.localization.Term(c.notice)) << c.typed;
      EXPECT_FALSE(s.Text("objnotice").empty());
      // The message goes by itself.
      s.Advance(ScreenNotice::kSeconds + 0.1);
      EXPECT_FALSE(s.Shown("objnotice")) << c.typed;
    }
  }
}

TEST(Roster, NamesMadeOfEqualSignsAreRefused) {
  RosterScreen s;
  s.Open();
  for (const char* typed : {"=", "==", ""}) {
    // The rows share one screen, so an earlier "name empty" line has to go before the next try, or
    // it would satisfy the check by itself.
    s.platform.log.Clear();
    s.Object("btnadd").engine().SetFocus(nullptr);
    s.Add(typed);
    s.Frame();
    EXPECT_TRUE(s.platform.log.Contains("name empty")) << typed;
    EXPECT_TRUE(s.Object("fieldname").input()->focused()) << typed;
    EXPECT_EQ(s.Object("fieldname").input()->text(), "") << "the '=' are removed from the field too";
  }
  EXPECT_TRUE(s.Rows().empty());
  EXPECT_FALSE(s.platform.prefs.HasKey("brevoxplayers"));
  // An empty name is refused without the error sound, unlike a refused start of the game.
  EXPECT_EQ(s.Plays("sounderror"), 0);
}

TEST(Roster, EnterInTheNameFieldAddsTheName) {
  RosterScreen s;
  s.Open();
  s.Type("fieldname", "Zoë");
  // Submitting the field takes the same path as the add button, and the name is saved by the
  // following frame.
  EXPECT_TRUE(s.Object("fieldname").input()->Submit());
  s.Frame();
  EXPECT_EQ(s.Stored(), "Zoë");
}

TEST(Roster, DeletingRowsSavesWhatIsLeft) {
  RosterScreen s;
  s.platform.prefs.SetString("brevoxplayers", "Ann");
  s.Open();
  s.Click("btndelete");  // the template's control is hidden: this is the row's
  s.Frame();
  EXPECT_TRUE(s.Rows().empty());
  EXPECT_FALSE(s.platform.prefs.HasKey("brevoxplayers")) << "an empty roster removes the key";
  EXPECT_TRUE(GameData::PlayerList()->empty());
  // Deleting a row plays this sound although nothing went wrong; starting a game with too few
  // names plays it as well.
  EXPECT_EQ(s.Plays("sounderror"), 1);

  // Two deletions in one frame: each save sees both rows gone.
  s.platform.prefs.SetString("brevoxplayers", "Ann=Bob=Cy");
  s.Load("Player");
  ASSERT_TRUE(s.Row(0).FindDescendant("btndelete")->button()->Click());
  // Index 2 still means "Cy" here because the first deleted row stays in place until the frame
  // ends. The one name left, "Bob", confirms it.
  ASSERT_TRUE(s.Row(2).FindDescendant("btndelete")->button()->Click());
  s.Frame();
  EXPECT_EQ(s.Stored(), "Bob");
  EXPECT_EQ(*GameData::PlayerList(), Names{"Bob"});
  EXPECT_EQ(s.Rows(), Names{"Bob"});
}

TEST(Roster, StoredEmptyPiecesBecomeRowsAndCardsNameTheSeat) {
  RosterScreen s;
  s.platform.prefs.SetString("brevoxplayers", "Ann==Bob");
  s.Open();
  // An empty piece between two separators is a seat of its own. Dropping it on load would move the
  // later players up and change the stored text at the next save.
  EXPECT_EQ(s.Rows(), (Names{"Ann", "", "Bob"}));
  s.Add("Cy");
  s.Frame();
  EXPECT_EQ(s.Stored(), "Ann==Bob=Cy") << "the empty seat is kept as stored";
}

// ---- Sip range ----

TEST(SipRange, EditsTakeOnlyAmountsInTheirBounds) {
  struct Row {
    const char* field;
    const char* typed;
    // The two amounts bound one another: the lower runs from 1 to the current upper, the upper
    // from the current lower to 9. With 4 and 5 stored, an upper of 3 is refused and 4 is taken,
    // so the ends may meet.
    int min, max;       // before the edit
    const char* shown;  // the field afterwards
    // A refusal puts the old amount back in the field and the store. An accepted text is left as
    // typed, so " 3 " stays in the field while 3 is stored. The eleven-digit row is too large for
    // a 32-bit int and must be refused, not wrapped to some other number.
    int stored;
    const char* notice;  // the message of a refusal, "" when the edit is taken
  } rows[] = {
      {"inputmin", "0", 1, 5, "1", 1, "Pick a number from 1 to 5."},
      {"inputmin", "1", 3, 5, "1", 1, ""},
      {"inputmin", "5", 1, 5, "5", 5, ""},
      {"inputmin", "6", 1, 5, "1", 1, "Pick a number from 1 to 5."},
      {"inputmax", "10", 1, 5, "5", 5, "Pick a number from 1 to 9."},
      {"inputmax", "9", 1, 5, "9", 9, ""},
      {"inputmax", "3", 4, 5, "5", 5, "Pick a number from 4 to 9."},
      {"inputmax", "4", 4, 5, "4", 4, ""},
      {"inputmin", "", 2, 5, "2", 2, "Pick a number from 1 to 5."},
      {"inputmin", "abc", 2, 5, "2", 2, "Pick a number from 1 to 5."},
      {"inputmin", "3.5", 2, 5, "2", 2, "Pick a number from 1 to 5."},
      {"inputmax", "99999999999", 1, 6, "6", 6, "Pick a number from 1 to 9."},
      {"inputmax", "-7", 1, 6, "6", 6, "Pick a number from 1 to 9."},
      {"inputmin", " 3 ", 1, 6, " 3 ", 3, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.field) + " <- '" + r.typed + "'");
    RosterScreen s;
    s.platform.prefs.SetInt("tovalomin", r.min);
    s.platform.prefs.SetInt("tovalomax", r.max);
    s.Open();
    s.Type(r.field, r.typed);
    // Typing alone changes nothing in the store; the check runs when the edit ends.
    ASSERT_TRUE(s.Object(r.field).input()->EndEdit());
    EXPECT_EQ(s.Object(r.field).input()->text(), r.shown);
    const bool isMin = std::string(r.field) == "inputmin";
    EXPECT_EQ(s.platform.prefs.GetInt(isMin ? "tovalomin" : "tovalomax"), r.stored);
    EXPECT_EQ(isMin ? s.pm->min : s.pm->max, r.stored);
    // The line is logged after a refusal too, with the amount that was kept.
    EXPECT_TRUE(s.platform.log.Contains((isMin ? "min sip : " : "max sip : ") + std::to_string(r.stored)));
    EXPECT_EQ(s.Shown("objnotice"), *r.notice != 0);
    if (*r.notice) EXPECT_EQ(s.Text("objnotice"), r.notice);
  }
}

// The bounds apply to edits. Loading shows the stored numbers unchanged, without pulling them into
// the range or swapping them.
TEST(SipRange, StoredValuesOutsideTheRangeAreShownAsStored) {
  RosterScreen s;
  s.platform.prefs.SetInt("tovalomin", 12);
  s.platform.prefs.SetInt("tovalomax", 0);
  s.Open();
  EXPECT_EQ(s.Object("inputmin").input()->text(), "12");
  EXPECT_EQ(s.Object("inputmax").input()->text(), "0");
}

// ---- Play ----

TEST(Play, RefusedWithOneNameButTheAmountsAreStored) {
  RosterScreen s;
  s.platform.prefs.SetString("brevoxplayers", "Ann");
  s.Open();
  s.Type("inputmin", "3");  // typed, the edit not ended
  s.Type("inputmax", "x");  // no number: the last amount shown is stored
  // The play button reads the two fields itself, so an amount whose edit has not ended still
  // counts. That happens before the number of players is checked, so the 3 is stored even though
  // the game does not start.
  s.Click("btnplay");
  EXPECT_EQ(s.Plays("sounderror"), 1);
  EXPECT_EQ(s.Plays("soundbigbtn"), 0);
  EXPECT_TRUE(s.Object("fieldname").input()->focused());
  EXPECT_TRUE(s.Shown("objnotice"));
  EXPECT_EQ(s.Text("objnotice"), "Add at least two players to start.");
  EXPECT_EQ(s.platform.prefs.GetInt("tovalomin"), 3);
  EXPECT_EQ(s.platform.prefs.GetInt("tovalomax"), 5);
  // Longer than the half second a real start takes, so a screen change that was merely delayed
  // would be caught.
  s.Advance(1);
  EXPECT_EQ(s.engine->screenName(), "Player");
}

TEST(Play, TwoNamesOpenTheCategoryScreenHalfASecondLater) {
  RosterScreen s;
  s.platform.prefs.SetString("brevoxplayers", "Ann=Bob");
  s.Open();
  s.Click("btnplay");
  EXPECT_EQ(s.Plays("soundbigbtn"), 1);
  // The first wait stops at 0.45 seconds, before the change, and the second passes it at 0.55. The
  // extra frame lets the requested screen load.
  s.Advance(0.45);
  EXPECT_EQ(s.engine->screenName(), "Player");
  s.Advance(0.1);
  s.Frame();
  EXPECT_EQ(s.engine->screenName(), "Level");
  EXPECT_TRUE(s.engine->layoutErrors().empty()) << s.engine->layoutErrors().front();
}

TEST(Play, ASecondRosterControllerGivesWay) {
  RosterScreen s;
  s.Open();
  PlayerManager* live = s.pm;
  // The copy brings a second controller, which gives up at once: it is already marked for removal
  // when Instantiate returns.
  tovalo::GameObject& copy = s.engine->Instantiate(s.Object("Player"), nullptr);
  EXPECT_TRUE(copy.pendingDestroy());
  EXPECT_EQ(PlayerManager::instance, live);
  s.Frame();
  // Checked again after the copy is gone, because its removal must not clear the shared pointer
  // that belongs to the live controller.
  EXPECT_EQ(PlayerManager::instance, live);
}

TEST(SipRange, CardsDrawFromTheOrderedRangeAndNameAnEmptySeat) {
  GameHarness g;
  g.SetRoster({"Ann", "", "Bob"});
  g.platform.prefs.SetInt("tovalomin", 6);
  g.platform.prefs.SetInt("tovalomax", 2);
  g.Load("Gameplay");
  // Cleared after the screen has loaded and before the feed arrives, so the draws looked at below
  // come from making the cards.
  g.platform.random.ClearCalls();
  g.platform.web.Succeed(0, Feed(25, 0));
  g.Frame();
  bool ordered = false;
  // The upper end of a draw is not included, so 2 and 7 mean 2 to 6. The stored pair was 6 and 2,
  // so the ends were put in order before drawing.
  for (const auto& c : g.platform.random.calls()) ordered |= c.lo == 2 && c.hi == 7;
  EXPECT_TRUE(ordered) << "an inverted stored range is drawn from 2 to 6";
  // An empty seat is named by its number, counted from 1: the blank name at index 1 becomes
  // "Player 2".
  EXPECT_NE(g.Text("tmpdare").find("Player 2"), std::string::npos) << g.Text("tmpdare");
}
