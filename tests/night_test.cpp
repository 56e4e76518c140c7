// Who plays how tonight: no alcohol and sip limits on the roster, the
// soft-drink wording on the cards they are asked, the night's tally, the skip,
// and the recap on the game-over screen.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "deck_support.h"
#include "engine/DateTime.h"
#include "engine/MemoryPreferenceStore.h"
#include "game/core/NightTally.h"
#include "game/screens/NightRecap.h"
#include "game/setup/PlayerOptions.h"
#include "setup_support.h"

namespace {

const std::string kOpen = "\u2068", kClose = "\u2069";
// A name as it stands in finished text, inside its isolated run. Expected texts need it because
// they are compared whole, marks included.
std::string Plain(const std::string& name) { return kOpen + name + kClose; }

// A file that cannot be opened gives an empty string, on which the json::parse calls below throw,
// so the test fails there.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts from an empty PlayerOptions, so only the listed names carry options. Call it before
// NightGame::Start, so the options are in place when the game loads.
void StoreOptions(tovalo::PreferenceStore& prefs, std::initializer_list<std::pair<const char*, PlayerOption>> list) {
  PlayerOptions o;
  for (const auto& [name, option] : list) o.Set(name, option);
  o.Store(prefs);
}

// A game of Ann and Bob whose sip amount is always amount; the first card
// (Bob's, asking nothing) is on screen.
struct NightGame : GameHarness {
  // Only prepares the stores and the clock; nothing is loaded, so a test can still add options, a
  // language or an earlier tally before Start. Without a feed of its own the game has one card
  // that asks no sips, which keeps the opening card from adding any to the counts.
  explicit NightGame(int amount = 3, std::string feed = "") {
    // A fixed time, which a test moves by hand, so the played seconds do not depend on the real
    // clock.
    platform.clock.now = tovalo::LocalDateTime{2026, 12, 24, 21, 0, 0, 4};
    SetRoster({"Ann", "Bob"});
    platform.prefs.SetInt("tovalomin", amount);
    platform.prefs.SetInt("tovalomax", amount);
    feed_ = feed.empty() ? nlohmann::json::array(
                               {{{"id", 1}, {"colortemp", 0}, {"title", "T"}, {"question", "{Player1}, sing a song."}}})
                               .dump()
                         : std::move(feed);
  }
  // Loads the game, answers its download and runs the frame that deals the first card. gm is null
  // until this has run.
  void Start() {
    Load("Gameplay");
    gm = GameplayManager::instance;
    platform.web.Succeed(0, feed_);
    Frame();
  }
  // Read from the store at each call, so the tests check what was saved rather than what the
  // manager holds in memory.
  NightTally Tally() { return NightTally::Load(platform.prefs); }
  GameplayManager* gm = nullptr;
  std::string feed_;
};

// What one card adds for one player, not the player's total for the night.
struct Asked {
  const char* name;
  int sips, soft;
};

}  // namespace

// Each card as getfinalstring finishes it for the seat whose turn it is, and
// what it adds to the night's tally (Ann is seat 0, Bob seat 1; 3 sips a card).
TEST(Night, CardsAskedOfDryPlayersTakeTheSoftDrinkWordingAndTheTallyCountsWhatEachWasAsked) {
  // The cases set the rules apart. The soft wording appears when the turn's player, or either
  // player of a duel, has no alcohol or has reached the limit. A player merely named on another's
  // card changes nothing and is asked nothing. An everyone-card keeps the plain wording, yet
  // counts each player's sips by that player's own state.
  struct Case {
    const char* name;
    // Each option is {no alcohol, sip limit}, where a limit of 0 means none. The limit is compared
    // with the sips before the card: with 3 already taken, a limit of 3 makes the card soft, while
    // a limit of 4 leaves it plain although it brings Ann to 6.
    std::vector<std::pair<const char*, PlayerOption>> options;
    int annBefore;  // Ann's sips already in the tally when the game starts
    int turn;
    bool duel;
    const char* question;
    std::string shown;
    // A row of zeros still matters: the player must be in the tally even when the card asks
    // nothing.
    std::vector<Asked> added;
  } cases[] = {
      {"sober player's own card",
       {{"Ann", {true, 0}}},
       0,
       0,
       false,
       "{Player1}, drink {sips} sip(s).",
       Plain("Ann") + ", drink 3 sips of a soft drink.",
       {{"Ann", 0, 3}}},
      {"a sober player only named on another's card",
       {{"Bob", {true, 0}}},
       0,
       0,
       false,
       "{Player1}, if {Player2} laughs, drink {sips} sip(s).",
       Plain("Ann") + ", if " + Plain("Bob") + " laughs, drink 3 sips.",
       {{"Ann", 3, 0}}},
      {"limit reached exactly",
       {{"Ann", {false, 3}}},
       3,
       0,
       false,
       "{Player1}, drink {sips} sip(s).",
       Plain("Ann") + ", drink 3 sips of a soft drink.",
       {{"Ann", 0, 3}}},
      {"limit not yet reached",
       {{"Ann", {false, 4}}},
       3,
       0,
       false,
       "{Player1}, drink {sips} sip(s).",
       Plain("Ann") + ", drink 3 sips.",
       {{"Ann", 3, 0}}},
      {"duel with one sober player",
       {{"Bob", {true, 0}}},
       0,
       0,
       true,
       "<b>{Player1}</b> vs <b>{Player2}</b>: the loser drinks {sips} sip(s).",
       "<b>" + Plain("Ann") + "</b> vs <b>" + Plain("Bob") + "</b>: the loser drinks 3 sips of a soft drink.",
       {{"Ann", 0, 3}, {"Bob", 0, 3}}},
      {"everyone-card with a sober player",
       {{"Bob", {true, 0}}},
       0,
       1,
       false,
       "Everyone drinks {sips} sip(s).",
       "Everyone drinks 3 sips.",
       {{"Ann", 3, 0}, {"Bob", 0, 3}}},
      {"everyone-card past a limit",
       {{"Ann", {false, 2}}},
       3,
       1,
       false,
       "Everyone drinks {sips} sip(s).",
       "Everyone drinks 3 sips.",
       {{"Ann", 0, 3}, {"Bob", 3, 0}}},
      {"a card without sips",
       {{"Ann", {true, 0}}},
       0,
       0,
       false,
       "{Player1}, sing.",
       Plain("Ann") + ", sing.",
       {{"Ann", 0, 0}}},
  };
  for (const Case& c : cases) {
    NightGame g;
    PlayerOptions o;
    for (const auto& [name, option] : c.options) o.Set(name, option);
    o.Store(g.platform.prefs);
    if (c.annBefore > 0) {
      NightTally before;
      // Stored before Start, so the game goes on from this night instead of beginning at zero. The
      // false marks ordinary sips, the kind a limit is measured against.
      before.Count({{"Ann", c.annBefore, false}}, 1);
      before.Store(g.platform.prefs);
    }
    g.Start();
    // Taken after Start, because dealing the opening card has already counted one; the checks
    // below compare against this.
    const NightTally start = g.Tally();
    g.gm->iUserSelected = c.turn;
    g.gm->isDuel = c.duel;
    // getfinalstring does more than return the text: it also counts the card and stores the tally,
    // so each call adds one card.
    EXPECT_EQ(g.gm->getfinalstring(c.question), c.shown) << c.name;
    const NightTally after = g.Tally();
    EXPECT_EQ(after.cards, start.cards + 1) << c.name;
    for (const Asked& a : c.added) {
      // Null when the player was not in the tally before this card, which the differences below
      // treat as zero. Both pointers lead into the named tallies, which must stay alive while they
      // are used.
      const NightTally::Player* was = start.Find(a.name);
      const NightTally::Player* now = after.Find(a.name);
      ASSERT_NE(now, nullptr) << c.name << ": " << a.name << " is in the tally";
      EXPECT_EQ(now->sips - (was ? was->sips : 0), a.sips) << c.name << ": " << a.name << "'s sips";
      EXPECT_EQ(now->soft - (was ? was->soft : 0), a.soft) << c.name << ": " << a.name << "'s soft drinks";
    }
  }
}

// A real seed card of each language, asked of a player without alcohol at 1, 2,
// 5 and 9 sips: every sip phrase on it reads as that language's soft-drink wording.
TEST(Night, TheSoftDrinkWordingOfEveryLanguageReadsRightOnItsOwnSeedCards) {
  // Four amounts, because one plural form is not enough everywhere: Polish has łyk at 1, łyki at 2
  // and łyków at 5 and 9, and Russian changes in the same places.
  struct Case {
    const char* language;
    const char* code;
    const char* at[4];  // the phrase at 1, 2, 5 and 9 sips ("#" stands for the amount)
  } cases[] = {
      {"English",
       "en",
       {"1 sip of a soft drink", "2 sips of a soft drink", "5 sips of a soft drink", "9 sips of a soft drink"}},
      {"French",
       "fr",
       {"1 gorgée sans alcool", "2 gorgées sans alcool", "5 gorgées sans alcool", "9 gorgées sans alcool"}},
      {"Spanish",
       "es",
       {"1 trago sin alcohol", "2 tragos sin alcohol", "5 tragos sin alcohol", "9 tragos sin alcohol"}},
      {"Italian",
       "it",
       {"1 sorso di analcolico", "2 sorsi di analcolico", "5 sorsi di analcolico", "9 sorsi di analcolico"}},
      {"Swedish", "sv", {"1 klunk läsk", "2 klunkar läsk", "5 klunkar läsk", "9 klunkar läsk"}},
      {"Danish", "da", {"1 slurk sodavand", "2 slurke sodavand", "5 slurke sodavand", "9 slurke sodavand"}},
      {"Dutch", "nl", {"1 slok frisdrank", "2 slokken frisdrank", "5 slokken frisdrank", "9 slokken frisdrank"}},
      {"Finnish", "fi", {"1 huikka limsaa", "2 huikkaa limsaa", "5 huikkaa limsaa", "9 huikkaa limsaa"}},
      {"German", "de", {"1 Schluck Limo", "2 Schlücke Limo", "5 Schlücke Limo", "9 Schlücke Limo"}},
      {"Polish",
       "pl",
       {"1 łyk napoju bezalkoholowego", "2 łyki napoju bezalkoholowego", "5 łyków napoju bezalkoholowego",
        "9 łyków napoju bezalkoholowego"}},
      {"Norwegian", "no", {"1 slurk brus", "2 slurker brus", "5 slurker brus", "9 slurker brus"}},
      {"Russian", "ru", {"1 глоток лимонада", "2 глотка лимонада", "5 глотков лимонада", "9 глотков лимонада"}},
  };
  const int amounts[] = {1, 2, 5, 9};
  for (const Case& c : cases) {
    const auto terms =
        nlohmann::json::parse(ReadFile(std::string(TOVALO_SOURCE_DIR) + "/i18n/" + c.language + ".json"));
    // The sip phrase as this language's cards write it, used both to choose the cards and to count
    // how often each one asks.
    const std::string phrase = terms.at("Sip phrase").get<std::string>();
    const auto seed =
        nlohmann::json::parse(ReadFile(std::string(TOVALO_SOURCE_DIR) + "/content/" + c.code + "/category-0.json"));
    std::vector<std::string> cards;  // the first few that ask sips of the turn's player
    for (const auto& card : seed) {
      const std::string q = card.at("question").get<std::string>();
      // The card must also name {Player1}: that is Ann, the player without alcohol, so the soft
      // wording is due on it.
      if (q.find(phrase) != std::string::npos && q.find("{Player1}") != std::string::npos) cards.push_back(q);
      if (cards.size() == 3) break;
    }
    ASSERT_EQ(cards.size(), 3u) << c.language << " seed cards write the sip phrase \"" << phrase << "\"";
    for (int i = 0; i < 4; ++i) {
      // A new game for each amount, since the amount is fixed when the game is built.
      NightGame g(amounts[i]);
      StoreOptions(g.platform.prefs, {{"Ann", {true, 0}}});
      // Chosen before Start, so the game loads its texts in this language.
      ASSERT_TRUE(g.platform.localization.SetCurrentLanguage(c.language));
      g.Start();
      for (const std::string& q : cards) {
        g.gm->iUserSelected = 0;
        const std::string shown = g.gm->getfinalstring(q);
        std::size_t asked = 0, soft = 0;
        // Counts the phrases in the template and then the soft wordings in the finished text.
        // Equal numbers mean that no phrase kept its plain form, even on a card that asks for sips
        // twice.
        for (std::size_t at = q.find(phrase); at != std::string::npos; at = q.find(phrase, at + 1)) ++asked;
        for (std::size_t at = shown.find(c.at[i]); at != std::string::npos; at = shown.find(c.at[i], at + 1)) ++soft;
        EXPECT_EQ(soft, asked) << c.language << " at " << amounts[i] << ": " << shown;
      }
    }
  }
}

TEST(Night, TheTallySurvivesAReloadAndANewRatingDayOrTheRecapsControlStartsANewNight) {
  {
    NightGame g(2, Feed(10, 0));
    g.Start();  // Bob's first card
    for (int i = 0; i < 3; ++i) {
      // Gives the card time to finish coming in before the next click. The opening card and three
      // clicks make the four cards counted below.
      g.Advance(0.6);
      g.Click("clicknextButton");
    }
    const NightTally t = g.Tally();
    EXPECT_EQ(t.cards, 4);
    EXPECT_EQ(t.Sips("Ann"), 0) << "feed cards name {Player1} and ask no sips";
    ASSERT_NE(t.Find("Ann"), nullptr);
    ASSERT_NE(t.Find("Bob"), nullptr);

    // Starts the game over on the same store, so the count can only come from what was saved.
    g.Relaunch();
    EXPECT_EQ(NightTally::Load(g.platform.prefs).cards, 4) << "a reload keeps the night";
  }
  {
    // The last rating date is the evening before the clock's time, so opening the roster finds a
    // new day and drops the night. Clock, date and tally must all be in place before Open.
    RosterScreen s;
    s.platform.clock.now = tovalo::LocalDateTime{2026, 12, 24, 21, 0, 0, 4};
    s.platform.prefs.SetString("datepref",
                               s.platform.clock.FormatDateTime(tovalo::LocalDateTime{2026, 12, 23, 20, 0, 0, 3}));
    NightTally t;
    t.Count({{"Ann", 4, false}}, 100);
    t.Store(s.platform.prefs);
    s.Open();
    EXPECT_FALSE(s.platform.prefs.HasKey(NightTally::Key)) << "a new rating day is a new night";
  }
}

TEST(Night, SkipCountsTheCardAsShownAsksNothingAndHandsTheTurnOn) {
  nlohmann::json feed = nlohmann::json::array();
  // Six cards that ask the same, so the sums below do not depend on the order in which they are
  // dealt.
  for (int id = 1; id <= 6; ++id)
    feed.push_back({{"id", id}, {"colortemp", 0}, {"title", "T"}, {"question", "{Player1} drinks {sips} sip(s)."}});
  NightGame g(2, feed.dump());
  g.Start();  // card 1 is Bob's: 2 sips
  g.Advance(0.6);
  g.Click("clicknextButton");  // card 2 is Ann's, on its way in
  // A card is counted when it is dealt, not when it is left, so the skip has to take these 2 sips
  // back.
  ASSERT_EQ(g.Tally().Sips("Ann"), 2);
  const std::int32_t skipped = g.gm->chalengeCurrent.id;
  g.Click("btnskip");
  EXPECT_EQ(g.Tally().Sips("Ann"), 2) << "not while the card is still coming";
  g.Advance(0.6);
  // Two minutes pass on the card before it is skipped, which gives the 120 seconds below.
  g.platform.clock.now.minute = 2;
  ASSERT_TRUE(g.Click("btnskip"));
  NightTally t = g.Tally();
  EXPECT_EQ(t.Sips("Ann"), 0) << "the skipped card asks nothing";
  // 2 sips from the first card and 2 from the card dealt after the skip. The card count is 2 for
  // the same reason: Ann's card was counted and taken back.
  EXPECT_EQ(t.Sips("Bob"), 4) << "the next card is the next player's";
  EXPECT_EQ(t.cards, 2);
  EXPECT_EQ(t.playedSeconds, 120) << "the time at the skipped card still counts";
  EXPECT_NE(g.Text("tmpdare").find(Plain("Bob")), std::string::npos);
  // The skipped card is done: the other four come round before it is dealt again.
  for (int i = 0; i < 4; ++i) {
    // Two of the six cards have been dealt and left, so the one on screen and the three after it
    // must be the remaining four.
    EXPECT_NE(g.gm->chalengeCurrent.id, skipped) << "card " << i;
    g.Advance(0.6);
    g.Click("clicknextButton");
  }
}

TEST(Night, RowOptionsAreKeptUnderTheirOwnKeyBesideAnOldStoredRoster) {
  RosterScreen s;
  s.platform.prefs.SetString("brevoxplayers", "Ann=Bob");  // a roster stored before the options came
  s.Open();
  ASSERT_EQ(s.Rows(), (std::vector<std::string>{"Ann", "Bob"}));
  tovalo::GameObject* sober = s.Row(1).FindDescendant("btnsober");
  tovalo::GameObject* limit = s.Row(0).FindDescendant("inputlimit");
  ASSERT_TRUE(sober && sober->button() && limit && limit->input());
  EXPECT_FALSE(sober->button()->pressed());
  // The click alone stores Bob's choice, while the limit below is stored when its edit ends.
  ASSERT_TRUE(sober->button()->Click());
  EXPECT_TRUE(sober->button()->pressed());
  limit->input()->SetText("6");
  ASSERT_TRUE(limit->input()->EndEdit());
  limit->input()->SetText("0");  // not a limit: refused, the one kept stays
  limit->input()->EndEdit();
  EXPECT_EQ(limit->input()->text(), "6");
  EXPECT_TRUE(s.Shown("objnotice"));
  EXPECT_EQ(s.Stored(), "Ann=Bob") << "the roster's own text is untouched";
  PlayerOptions kept = PlayerOptions::Load(s.platform.prefs);
  // Each player has one setting and the default for the other: Bob no limit, Ann no ban on
  // alcohol.
  EXPECT_EQ(kept.Get("Bob"), (PlayerOption{true, 0}));
  EXPECT_EQ(kept.Get("Ann"), (PlayerOption{false, 6}));

  s.Load("Player");  // a new visit shows them again
  // The rows are looked up again, because sober and limit point into the rows of the visit before.
  EXPECT_TRUE(s.Row(1).FindDescendant("btnsober")->button()->pressed());
  EXPECT_EQ(s.Row(0).FindDescendant("inputlimit")->input()->text(), "6");

  s.Row(1).FindDescendant("btndelete")->button()->Click();  // Bob leaves, and his options with him
  s.Frame();
  s.Frame();
  EXPECT_EQ(s.Stored(), "Ann");
  // A name without stored options reads as the default, so adding a Bob again later would not
  // bring the old choice back.
  EXPECT_EQ(PlayerOptions::Load(s.platform.prefs).Get("Bob"), PlayerOption{});
  EXPECT_EQ(PlayerOptions::Load(s.platform.prefs).Get("Ann"), (PlayerOption{false, 6}));
}

TEST(Night, StoredRecordsRoundTripAndDamagedOnesReadAsNone) {
  NightTally t;
  // The name holds a line break and a backslash because the record is kept as lines of text:
  // without escaping, the break would split the name and shift what follows.
  t.Count({{"Ann\nB\\x", 3, false}, {"Bob", 2, true}}, 1000);
  t.Count({{"Ann\nB\\x", 1, false}}, 1000 + 30);
  // One second over the longest gap that counts. Only the 30 seconds between the first two cards
  // are play, and the whole pause is left out rather than cut to the maximum.
  t.Count({{"Bob", 1, false}}, 1000 + 30 + NightTally::kMaxGapSeconds + 1);  // a long pause is not play
  t.Like(7, "<b>" + Plain("Ann") + "</b> sings");
  t.Like(9, "second");
  // A second like for card 9 puts it ahead of card 7, which has one.
  t.Like(9, "second");
  std::optional<NightTally> back = NightTally::Decode(t.Encode());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cards, 3);
  EXPECT_EQ(back->playedSeconds, 30);
  EXPECT_EQ(back->Sips("Ann\nB\\x"), 4);
  EXPECT_EQ(back->Find("Bob")->soft, 2);
  EXPECT_EQ(back->Find("Bob")->sips, 1);
  ASSERT_NE(back->MostLiked(), nullptr);
  EXPECT_EQ(back->MostLiked()->text, "second");
  // The last card asked Bob for 1 sip. Taking it back after decoding shows that the record also
  // keeps what the last card asked, not just the totals.
  back->Skip(2000);
  EXPECT_EQ(back->Find("Bob")->sips, 0) << "a skip after a reload takes back the card on screen";

  PlayerOptions o;
  o.Set("Ann", {true, 5});
  EXPECT_EQ(PlayerOptions::Decode(o.Encode())->Get("Ann"), (PlayerOption{true, 5}));

  const std::string text = t.Encode();
  // Cut to nothing, to half and by a single character. Even the last must be refused, so that a
  // partly written record is not taken for a shorter night.
  for (std::size_t cut : {std::size_t{0}, text.size() / 2, text.size() - 1})
    EXPECT_FALSE(NightTally::Decode(text.substr(0, cut))) << cut;
  tovalo::MemoryPreferenceStore prefs;
  // Damaged text under both keys rather than cut text. Load must then give an empty tally and
  // empty options, not a mixture of good and bad values.
  prefs.SetString(NightTally::Key, "tovalo-night-1\n-3\n");
  prefs.SetString(PlayerOptions::Key, "tovalo-players-1\n1\nAnn\n2\n0\n");
  EXPECT_EQ(NightTally::Load(prefs).cards, 0);
  EXPECT_TRUE(PlayerOptions::Load(prefs).empty());
  // An empty field is a valid answer meaning no limit, so it gives the value 0. A typed "0" gives
  // no value at all, like other text that is not a limit. Spaces around a number are ignored.
  EXPECT_EQ(PlayerOptions::ReadLimit(""), 0);
  EXPECT_EQ(PlayerOptions::ReadLimit(" 12 "), 12);
  for (const char* bad : {"0", "100", "3x", "-2"}) EXPECT_FALSE(PlayerOptions::ReadLimit(bad)) << bad;
}

TEST(Night, TheRecapShowsTheNightAndSharesItAsAPicture) {
  GameHarness g;
  NightTally t;
  // Adds up to the recap below: Ann 4 + 2 = 6 sips, Bob 3 + 1 = 4 soft drinks, three cards. Of the
  // two gaps, 3900 s is too long to be play and 600 s counts, which gives 10 min.
  t.Count({{"Ann", 4, false}, {"Bob", 3, true}}, 1000);
  t.Count({{"Ann", 2, false}}, 1000 + 3900);  // over an hour, in two cards: the gap is a pause
  t.Count({{"Bob", 1, true}}, 1000 + 3900 + 600);
  t.Like(5, "Best card");
  // Stored before the screen is loaded, so the recap has a finished night to show.
  t.Store(g.platform.prefs);
  // A picture of 2 by 2 pixels at three bytes each, hence 12 bytes.
  g.platform.capture.image = tovalo::RgbImage{2, 2, std::vector<std::uint8_t>(12, 200)};
  // The capture arrives three frames after it is asked for, so the first click on share comes too
  // early: it must write no file and show the notice instead.
  g.platform.capture.framesLate = 3;
  g.Load("Gameover");
  EXPECT_TRUE(g.engine->layoutErrors().empty()) << g.engine->layoutErrors().front();
  EXPECT_FALSE(g.Shown("objrecap"));
  ASSERT_TRUE(g.Click("btnrecap"));
  EXPECT_TRUE(g.Shown("objrecap"));
  EXPECT_EQ(g.Text("txtrecapcards"), "Cards played: 3");
  EXPECT_EQ(g.Text("txtrecaptime"), "Time played: 10 min");
  EXPECT_EQ(g.Text("txtrecapliked"), "Best card");
  tovalo::GameObject& rows = g.Object("objrecaprows");
  ASSERT_EQ(rows.childCount(), 2u);
  EXPECT_EQ(rows.child(0)->FindDescendant("txtrecapname")->label()->text(), Plain("Ann"));
  EXPECT_EQ(rows.child(0)->FindDescendant("txtrecapsips")->label()->text(), "6");
  EXPECT_EQ(rows.child(1)->FindDescendant("txtrecapsoft")->label()->text(), "4");

  g.Click("btnrecapshare");  // the picture is still on its way
  EXPECT_TRUE(g.platform.files.written.empty());
  EXPECT_TRUE(g.Shown("objrecapnotice"));
  g.Advance(0.2);
  ASSERT_TRUE(g.Click("btnrecapshare"));
  const auto shared = g.platform.files.written.find("/data/" + std::string(NightRecap::kPictureName));
  ASSERT_NE(shared, g.platform.files.written.end());
  // Must hold before the next line, which reads bytes 1 to 3. A PNG file begins with an eight-byte
  // signature whose second to fourth bytes are the letters PNG.
  ASSERT_GT(shared->second.size(), 8u);
  EXPECT_EQ(std::string(shared->second.begin() + 1, shared->second.begin() + 4), "PNG");

  g.Click("btnnewnight");
  EXPECT_FALSE(g.platform.prefs.HasKey(NightTally::Key));
  EXPECT_EQ(g.Text("txtrecapcards"), "Cards played: 0");
  // The texts are reset by the click itself, but the player rows are expected to be gone only
  // after a frame.
  g.Frame();
  EXPECT_EQ(g.Object("objrecaprows").childCount(), 0u);
  g.Click("btnrecapclose");
  EXPECT_FALSE(g.Shown("objrecap"));

  // 11109 seconds: the 9 left over are dropped, and the minutes get two digits after an hour
  // count. Under an hour only the minutes appear, as in "10 min" above.
  EXPECT_EQ(NightRecap::TimeText(g.platform.localization, 3 * 3600 + 5 * 60 + 9), "3 h 05 min");
}
