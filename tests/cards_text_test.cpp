// The finished card text: plural rules of every language, the random letter,
// the sip amount and the two player names.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "game/core/FinalString.h"
#include "game/core/GameplayManager.h"
#include "game/setup/SipRange.h"
#include "support/GameHarness.h"

namespace {

// 1 and 2 sit on either side of the two-form limit, 4 and 5 on either side of the Slavic one. 21
// and 22 show whether the last digit matters, 0 and -1 what happens below one.
const int kAmounts[] = {0, 1, 2, 4, 5, 21, 22, -1};

// The platform is passed in so that a caller can script the random draws beforehand and read them
// afterwards. The language gets an empty table, "{}", so the result depends on its name and the
// plural rules, not on translated texts.
std::string Finish(tovalo::fake::Platform& p, const std::string& language, const std::string& text, int value) {
  std::string error;
  EXPECT_TRUE(p.localization.AddLanguage(language, "{}", &error)) << error;
  EXPECT_TRUE(p.localization.SetCurrentLanguage(language));
  HelperClass::FinalString f(p.localization, p.random);
  f.InputString = text;
  f.Value = value;
  std::string out = f.finalStr();
  EXPECT_EQ(f.InputString, out) << "the result stays in InputString";
  return out;
}

}  // namespace

// The rules go by the exact language name: "German" is handled while "german", "Spanish (Mexico)"
// and the unknown "Klingon" leave the text alone. Markers of other languages stay too, so English
// keeps "glas(ar)". German swaps whole words, and the plural of "schlucke" comes out with a
// capital.
TEST(FinalString, TwoFormLanguagesPickByValue) {
  struct Case {
    const char* language;
    const char* text;
    const char* singular;  // Value <= 1
    const char* plural;    // Value >= 2
  } cases[] = {
      {"English", "sip(s), sip(s) and glas(ar)", "sip, sip and glas(ar)", "sips, sips and glas(ar)"},
      {"English (United Kingdom)", "sip(s)", "sip", "sips"},
      {"French", "gorgée(s)", "gorgée", "gorgées"},
      {"French (Canada)", "gorgée(s)", "gorgée", "gorgées"},
      {"Spanish", "trago(s)", "trago", "tragos"},
      {"Spanish (Mexico)", "trago(s)", "trago(s)", "trago(s)"},
      {"Italian", "sorsi(o) e sorsi(o)", "sorso e sorso", "sorsi e sorsi"},
      {"Swedish", "klunk(ar) (s)", "klunk (s)", "klunkar (s)"},
      {"Danish", "slurk(e)", "slurk", "slurke"},
      {"Dutch", "slok(ken)", "slok", "slokken"},
      {"Finnish", "huikk(a)", "huikk", "huikka"},
      {"Norwegian", "slurk(er) (e)", "slurk (e)", "slurker (e)"},
      {"German", "Schlucke, schlucke, Glas(e) (s)", "Schluck, schluck, Glas (s)", "Schlücke, Schlücke, Glase (s)"},
      {"german", "Schlucke", "Schlucke", "Schlucke"},
      {"Klingon", "sip(s) i(o) łyk(-ów) раз(а)", "sip(s) i(o) łyk(-ów) раз(а)", "sip(s) i(o) łyk(-ów) раз(а)"},
  };
  for (const Case& c : cases) {
    for (int value : kAmounts) {
      // A new platform for each amount, so no language or draw carries over from the row before.
      tovalo::fake::Platform p;
      EXPECT_EQ(Finish(p, c.language, c.text, value), value >= 2 ? c.plural : c.singular)
          << c.language << " with " << value;
    }
  }
}

// Up to 1, from 2 to 4, and from 5 up are the three steps; the last digit is not looked at, so 21
// and 22 read like 5. The Russian "раз(а)" differs: it drops its ending for 1 and from 5 up, but
// keeps it for 0 and -1.
TEST(FinalString, PolishAndRussianUsePlainThresholds) {
  struct Case {
    int value;
    const char* polish;
    const char* russian;
  } cases[] = {
      {0, "kolejk łyk łyk", "раза глоток"},        {1, "kolejk łyk łyk", "раз глоток"},
      {2, "kolejki łyki łyki", "раза глотка"},     {4, "kolejki łyki łyki", "раза глотка"},
      {5, "kolejków łyków łyków", "раз глотков"},  {21, "kolejków łyków łyków", "раз глотков"},
      {22, "kolejków łyków łyków", "раз глотков"}, {-1, "kolejk łyk łyk", "раза глоток"},
  };
  for (const Case& c : cases) {
    tovalo::fake::Platform p;
    EXPECT_EQ(Finish(p, "Polish", "kolejk(-i/-ów) łyk(-ów) łyki(-ów)", c.value), c.polish) << c.value;
    EXPECT_EQ(Finish(p, "Russian", "раз(а) глотков(ок/ка)", c.value), c.russian) << c.value;
  }
}

// The draw is an offset from "A": 7 gives "H" and 25 gives "Z", which is why the upper bound of 26
// is excluded.
TEST(FinalString, OneRandomCapitalForEveryLetterPlaceholder) {
  struct Case {
    int draw;
    const char* letter;
  } cases[] = {{0, "A"}, {7, "H"}, {25, "Z"}};
  for (const Case& c : cases) {
    tovalo::fake::Platform p;
    p.random.Script({c.draw});
    const std::string l = c.letter;
    EXPECT_EQ(Finish(p, "English", "{AtoZ} sip(s), {AtoZ}{AtoZ}", 3), l + " sips, " + l + l);
    ASSERT_EQ(p.random.calls().size(), 1u) << "one letter for all";
    EXPECT_EQ(p.random.calls()[0].lo, 0);
    EXPECT_EQ(p.random.calls()[0].hi, 26);
  }
  tovalo::fake::Platform p;
  // The placeholder must match in case and have its closing brace; anything else stays in the text
  // as written.
  EXPECT_EQ(Finish(p, "English", "{atoz} {AtoZ", 3), "{atoz} {AtoZ");
  EXPECT_TRUE(p.random.calls().empty()) << "no letter drawn for a text without the placeholder";
}

namespace {

// A gameplay screen whose download is still pending, for direct calls.
struct CardText : GameHarness {
  // Loading sets up the screen, but the download is not answered, so the tests choose roster, turn
  // and sip range themselves.
  explicit CardText(Roster roster, int turn = 0) {
    Load("Gameplay");
    gm = GameplayManager::instance;
    // A list of the test's own, so the session's players are not touched.
    gm->players = std::make_shared<Roster>(std::move(roster));
    gm->iUserSelected = turn;
    gm->iMinSip = 1;
    gm->iMaxSip = 5;
    // Forgets the draws made while loading; the tests rely on calls()[0] being the first draw of
    // their own text.
    platform.random.ClearCalls();
  }
  GameplayManager* gm = nullptr;
};

}  // namespace

TEST(CardText, SipAmountIsDrawnForEveryCardAndDecidesThePlural) {
  struct Case {
    // draw is the amount the random source is scripted to return, which then decides singular or
    // plural.
    int min, max, draw;
    const char* language;
    const char* text;
    const char* expected;
  } cases[] = {
      {1, 5, 3, "English", "{sips} sip(s), again {sips}", "3 sips, again 3"},
      {1, 5, 1, "English", "{sips} sip(s)", "1 sip"},
      {4, 4, 4, "English", "no amount here", "no amount here"},
      {1, 1, 1, "German", "{sips} Schlucke", "1 Schluck"},
      {3, 3, 3, "German", "{sips} Schlucke", "3 Schlücke"},
      {5, 9, 9, "Polish", "{sips} łyk(-ów)", "9 łyków"},
  };
  for (const Case& c : cases) {
    CardText g({"Ann", "Bob"});
    std::string error;
    // English is used as the harness provides it; the other languages have to be added before they
    // can be selected.
    if (c.language != std::string("English")) {
      ASSERT_TRUE(g.platform.localization.AddLanguage(c.language, "{}", &error));
    }
    ASSERT_TRUE(g.platform.localization.SetCurrentLanguage(c.language));
    g.gm->iMinSip = c.min;
    g.gm->iMaxSip = c.max;
    g.platform.random.Script({c.draw});
    EXPECT_EQ(g.gm->getfinalstring(c.text), c.expected) << c.text;
    // Holds for the row without {sips} as well: an amount is drawn for every text, needed or not.
    // Tests that script several draws must therefore put the sip amount first.
    ASSERT_FALSE(g.platform.random.calls().empty());
    EXPECT_EQ(g.platform.random.calls()[0].lo, c.min) << "both bounds included";
    // The source excludes its upper bound, so a range of 1 to 5 is asked for as 1 and 6.
    EXPECT_EQ(g.platform.random.calls()[0].hi, c.max + 1);
    EXPECT_TRUE(g.platform.random.errors().empty());
  }
}

// A stored range is taken as it is (the roster screen shows it so), but a card
// draws only from 1 to 9, the ends in order: no zero, negative or overflowing
// amount, whatever the store holds.
TEST(CardText, StoredSipRangesOutsideOneToNineNeverAskForAnAmountOutsideIt) {
  constexpr int kMax = std::numeric_limits<std::int32_t>::max();
  constexpr int kMin = std::numeric_limits<std::int32_t>::min();
  struct Case {
    int min, max;
    // Each end is brought into 1 to 9, the two are put in order, and one is added to the upper. So
    // 7..2 gives 2 and 8, and 12..0 becomes 9..1, then 1 and 10. Adding after the limit means the
    // largest int does not overflow.
    int lo, hi;  // the draw's bounds, hi excluded
  } cases[] = {
      {1, 9, 1, 10},       {0, 5, 1, 6},   {0, 0, 1, 2},        {10, 10, 9, 10},    {-1, 3, 1, 4},
      {-1, -1, 1, 2},      {3, 10, 3, 10}, {kMax, kMax, 9, 10}, {kMin, kMin, 1, 2}, {kMin, kMax, 1, 10},
      {kMax, kMin, 1, 10}, {7, 2, 2, 8},   {12, 0, 1, 10},      {4, 4, 4, 5},
  };
  for (const Case& c : cases) {
    const SipRange::DrawBounds b = SipRange::BoundsForDraw(c.min, c.max);
    EXPECT_EQ(b.lo, c.lo) << c.min << ".." << c.max;
    EXPECT_EQ(b.hi, c.hi) << c.min << ".." << c.max;

    CardText g({"Ann", "Bob"});
    g.gm->iMinSip = c.min;
    g.gm->iMaxSip = c.max;
    std::set<int> amounts;
    for (int i = 0; i < 60; ++i) {
      // Cleared on each pass so that calls()[0] is the draw for this text.
      g.platform.random.ClearCalls();
      const std::string text = g.gm->getfinalstring("{sips}");
      ASSERT_FALSE(g.platform.random.calls().empty());
      EXPECT_EQ(g.platform.random.calls()[0].lo, c.lo) << c.min << ".." << c.max;
      EXPECT_EQ(g.platform.random.calls()[0].hi, c.hi) << c.min << ".." << c.max;
      const int amount = std::stoi(text);
      EXPECT_GE(amount, 1) << text;
      EXPECT_LE(amount, 9) << text;
      amounts.insert(amount);
    }
    // The set is sorted, so its first and last elements are the smallest and largest amounts seen.
    EXPECT_EQ(*amounts.begin(), c.lo) << "the whole range comes up";
    EXPECT_EQ(*amounts.rbegin(), c.hi - 1);
  }
}

TEST(CardText, SecondPlayerIsAnyoneButThePlayerWhoseTurnItIs) {
  struct Case {
    Roster roster;
    int turn;
  } cases[] = {{{"Ann", "Bob"}, 0}, {{"Ann", "Bob"}, 1}, {{"Ann", "Bob", "Cy"}, 0}, {{"Ann", "Bob", "Cy"}, 2}};
  for (const Case& c : cases) {
    CardText g(c.roster, c.turn);
    std::set<std::string> seconds;
    for (int i = 0; i < 200; ++i) {
      // The ">" signs only separate the names for the parsing below: "Ann>Bob>Bob" splits into
      // "Ann" and "Bob>Bob".
      const std::string text = g.gm->getfinalstring("{Player1}>{Player2}>{Player2}");
      const std::string first = text.substr(0, text.find('>'));
      const std::string rest = text.substr(first.size() + 1);
      const std::string second = rest.substr(0, rest.find('>'));
      EXPECT_EQ(first, tovalo::PlainRun(c.roster[static_cast<std::size_t>(c.turn)]));
      EXPECT_NE(second, first);
      EXPECT_EQ(rest, second + ">" + second) << "one draw for every occurrence";
      seconds.insert(second);
    }
    // Over 200 texts each of the others must turn up: one name in a roster of two, two in a roster
    // of three.
    EXPECT_EQ(seconds.size(), c.roster.size() - 1) << "every other player comes up";
  }
  // A draw that hits the current player is thrown away and made again.
  CardText g({"Ann", "Bob", "Cy"}, 1);
  // The first 2 is the sip amount. The two 1s hit Bob, whose turn it is, and are dropped; the last
  // 2 gives Cy.
  g.platform.random.Script({2, 1, 1, 2});
  EXPECT_EQ(g.gm->getfinalstring("{Player2}"), tovalo::PlainRun("Cy"));
  const auto& calls = g.platform.random.calls();
  ASSERT_EQ(calls.size(), 4u);
  // Starts at 1 to skip the sip draw. The retries draw from the whole roster, 0 to 2, instead of a
  // range without the current player.
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(calls[i].lo, 0);
    EXPECT_EQ(calls[i].hi, 3);
  }
}

// With fewer than two names, drawing until someone else comes up would not end. One player
// therefore stands on both sides, and an empty roster gives empty names.
TEST(CardText, RostersOfOneOrNoneNeitherHangNorReadOutside) {
  struct Case {
    Roster roster;
    std::string expected;
  } cases[] = {{{"Ann"}, tovalo::PlainRun("Ann") + " vs " + tovalo::PlainRun("Ann")},
               {{}, tovalo::PlainRun("") + " vs " + tovalo::PlainRun("")}};
  for (const Case& c : cases) {
    CardText g(c.roster);
    // The duel flag sends these names through the intro picture as well.
    g.gm->isDuel = true;
    EXPECT_EQ(g.gm->getfinalstring("{Player1} vs {Player2}"), c.expected);
    EXPECT_TRUE(g.Shown("duelCanvas"));
  }
}

TEST(CardText, DuelCardStartsTheIntroAndDrawsTheNextDuelTurn) {
  for (bool duel : {true, false}) {
    CardText g({"Ann", "Bob", "Cy"}, 2);
    g.gm->isDuel = duel;
    g.gm->currentduelcount = 4;
    g.gm->duelturn = 4;
    // Starts on another picture, so the scripted 0 has to change it for duelImage1 to be the one
    // filled.
    g.gm->introDuelIndex = 3;
    g.platform.random.Script({2, 1, 0});  // sips, second player, intro picture
    const std::string text = g.gm->getfinalstring("<b>{Player1}</b> vs <b>{Player2}</b>");
    EXPECT_EQ(text, "<b>" + tovalo::PlainRun("Cy") + "</b> vs <b>" + tovalo::PlainRun("Bob") + "</b>");
    // The flag is used up by building the text, so the same duel does not start its intro twice.
    EXPECT_FALSE(g.gm->isDuel);
    EXPECT_EQ(g.Shown("duelCanvas"), duel);
    if (!duel) {
      EXPECT_EQ(g.gm->currentduelcount, 4);
      EXPECT_EQ(g.gm->duelturn, 4);
      // Sips and second player only: without a duel the third scripted value is not drawn.
      EXPECT_EQ(g.platform.random.calls().size(), 2u);
      continue;
    }
    EXPECT_EQ(g.Object("duelImage1").FindChild("player1")->label()->text(), tovalo::PlainRun("Cy"))
        << "the names of the text go into the picture";
    EXPECT_EQ(g.Object("duelImage1").FindChild("player2")->label()->text(), tovalo::PlainRun("Bob"));
    EXPECT_EQ(g.gm->currentduelcount, 0);
    const auto& last = g.platform.random.calls().back();
    // The next duel comes after 3, 4 or 5, counted from the counter that was just reset to 0. This
    // draw is not scripted, so duelturn is compared with the value the source recorded.
    EXPECT_EQ(last.lo, 3);
    EXPECT_EQ(last.hi, 6);
    EXPECT_EQ(g.gm->duelturn, last.value);
  }
}
