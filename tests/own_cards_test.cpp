// The group's own cards: what is refused and why, their text form in the
// preferences and in a shared link, and how they are dealt.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "deck_support.h"
#include "game/content/OwnCards.h"
#include "game/core/OwnCardDeck.h"
#include "game/setup/OwnCardsManager.h"

using HelperClass::OwnCard;
using HelperClass::OwnCardRefusal;
using HelperClass::OwnCardsRefusal;

namespace {

// The count is in pieces, not bytes: Repeat("я", 280) is 280 characters but 560 bytes, and that
// tells a limit counted in characters from one counted in bytes.
std::string Repeat(const std::string& piece, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

}  // namespace

TEST(OwnCardCheck, RefusesWhatWouldShowWrongAndSaysWhat) {
  struct Case {
    std::string text;
    // Empty for a card that must be accepted; its detail is then not compared, since the loop
    // moves on before reading it.
    std::optional<OwnCardRefusal> why;
    // The piece of the card the refusal points at, exactly as typed. TooLong gives the limit,
    // "280", instead, and Empty, BadCharacter and Duel give nothing.
    std::string detail;
  };
  // Several cases come in pairs that mark an edge: 280 characters pass and 281 do not.
  // "<b>{Player1} vs {Player2}</b>" passes while the same words without bold are a Duel. Crossed
  // tags are Unbalanced even though each has its partner, and the detail names the closing tag
  // that came too early, "</b>".
  const Case cases[] = {
      {"{Player1} drinks {sips} sip(s), <b>{AtoZ}</b> <color=#FF0000>now</color>", std::nullopt, ""},
      {"<b>{Player1}</b> vs <b>{Player2}</b>: arm wrestling", std::nullopt, ""},
      {"<b>{Player1} vs {Player2}</b>", std::nullopt, ""},
      {Repeat("я", 280), std::nullopt, ""},  // counted in characters, not bytes
      {"", OwnCardRefusal::Empty, ""},
      {Repeat("a", 281), OwnCardRefusal::TooLong, "280"},
      {"a\x01z", OwnCardRefusal::BadCharacter, ""},
      {"tab\there", OwnCardRefusal::BadCharacter, ""},
      {"\xff\xfe", OwnCardRefusal::BadCharacter, ""},
      {"over\xc0\xaflong", OwnCardRefusal::BadCharacter, ""},
      {"turned \xE2\x80\xAE around", OwnCardRefusal::BadCharacter, ""},                   // U+202E
      {"\xE2\x81\xA8{Player1}\xE2\x81\xA9 fake name", OwnCardRefusal::BadCharacter, ""},  // U+2068..2069
      {"{Player3} drinks", OwnCardRefusal::UnknownPlaceholder, "{Player3}"},
      {"{player1} drinks", OwnCardRefusal::UnknownPlaceholder, "{player1}"},
      {"%s drinks", OwnCardRefusal::UnknownPlaceholder, "%s"},
      {"drink {sips", OwnCardRefusal::Brace, "{"},
      {"drink sips}", OwnCardRefusal::Brace, "}"},
      {"<i>soft</i>", OwnCardRefusal::Tag, "<i>"},
      {"<script>alert(1)</script>", OwnCardRefusal::Tag, "<script>"},
      {"<color=red>x</color>", OwnCardRefusal::Tag, "<color=red>"},
      {"1 < 2", OwnCardRefusal::Tag, "<"},
      {"<b>loud", OwnCardRefusal::Unbalanced, "<b>"},
      {"quiet</b>", OwnCardRefusal::Unbalanced, "</b>"},
      {"<b><color=#FF0000>x</b></color>", OwnCardRefusal::Unbalanced, "</b>"},
      {"{Player1} vs {Player2}", OwnCardRefusal::Duel, ""},
      {"Gustavs drinks", OwnCardRefusal::Duel, ""},  // "vs" inside a word makes a duel all the same
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto problem = HelperClass::CheckOwnCard(c.text);
    // An ASSERT, because the lines below dereference both optionals: once they agree and the
    // problem is known to be there, c.why holds a value too.
    ASSERT_EQ(problem.has_value(), c.why.has_value());
    if (!problem) continue;
    EXPECT_EQ(problem->why, *c.why);
    EXPECT_EQ(problem->detail, c.detail);
  }
}

TEST(OwnCardCheck, MessagesAreInTheCurrentLanguageWithTheMarkupShownAsWritten) {
  tovalo::fake::Platform platform;
  std::string error;
  ASSERT_TRUE(platform.LoadLanguages(std::string(TOVALO_SOURCE_DIR) + "/i18n", &error)) << error;
  for (const char* language : {"English", "German", "Russian"}) {
    SCOPED_TRACE(language);
    platform.localization.SetCurrentLanguage(language);
    // The check's result is dereferenced at once, so the sample has to be a card that is refused.
    // It also has to be free of percent signs, or the search for an unfilled slot below would find
    // the sample's own.
    const std::string unknown =
        HelperClass::DescribeOwnCardProblem(*HelperClass::CheckOwnCard("{Player3}"), platform.localization);
    EXPECT_NE(unknown.find(tovalo::PlainRun("{Player3}")), std::string::npos) << unknown;
    EXPECT_NE(unknown.find(tovalo::PlainRun("{Player1} {Player2} {sips} {AtoZ}")), std::string::npos) << unknown;
    EXPECT_EQ(unknown.find('%'), std::string::npos) << "every slot filled: " << unknown;
    const std::string duel =
        HelperClass::DescribeOwnCardProblem(*HelperClass::CheckOwnCard("a vs b"), platform.localization);
    // The form to write is a plain run: its tags show, they do not turn bold.
    EXPECT_NE(duel.find(tovalo::PlainRun("<b>{Player1}</b> vs <b>{Player2}</b>")), std::string::npos) << duel;
    // Builds the expected message from the language's own term by swapping the slot "%duel%", six
    // characters long, for the example. A language whose term lacks the slot makes find return
    // npos, and replace then throws.
    EXPECT_EQ(duel, platform.localization.Term("Own card fault duel")
                        .replace(platform.localization.Term("Own card fault duel").find("%duel%"), 6,
                                 tovalo::PlainRun("<b>{Player1}</b> vs <b>{Player2}</b>")));
  }
}

TEST(OwnCardsText, RoundTripsWhatTheGroupWrote) {
  // The numbers have gaps on purpose: 1, 7 and 12 must come back as they are, not counted anew as
  // 1, 2, 3. The last card adds multi-byte characters and a colour tag.
  const std::vector<OwnCard> cards = {{1, "{Player1} drinks {sips} sip(s)"},
                                      {7, "<b>{Player1}</b> vs <b>{Player2}</b>: thumbs"},
                                      {12, "Zoë & Łukasz — «{AtoZ}» 🍻 <color=#35E0C8>ok</color>"}};
  const std::string text = HelperClass::EncodeOwnCards(cards);
  const HelperClass::OwnCardsRead read = HelperClass::DecodeOwnCards(text);
  ASSERT_FALSE(read.refused);
  // The loop indexes both lists by the same i, so a difference in length has to end the test here.
  ASSERT_EQ(read.cards.size(), cards.size());
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(read.cards[i].number, cards[i].number);
    EXPECT_EQ(read.cards[i].text, cards[i].text);
  }
  EXPECT_FALSE(HelperClass::DecodeOwnCards(HelperClass::EncodeOwnCards({})).refused) << "no cards is a list too";
}

TEST(OwnCardsText, DamagedTooLongOrHostileTextsAddNothing) {
  // The header line with its line break; each card follows on a line of its own as number, one
  // space, text. Cases append straight to it.
  const std::string head = "tovalo cards 1\n";
  std::string sixtyOne = "tovalo cards 1";
  // Each card brings its line break in front, so the text does not end in an empty line. An empty
  // last line would be refused as Damaged and hide the TooLong that 61 cards must give.
  for (int i = 1; i <= 61; ++i) sixtyOne += "\n" + std::to_string(i) + " card";
  struct Case {
    std::string text;
    OwnCardsRefusal why;
    // Stays 0 when the text is refused as a whole; otherwise it points at the card at fault, such
    // as 3 when two good cards come before it.
    std::size_t badCard = 0;
  };
  // In "1  padded" the first space ends the number and the second belongs to the card, which may
  // not begin with one. The text with the turned-direction mark is written as two literals because
  // the e of "evil" is a hex digit and would be read into the \xAE escape. The text of
  // kOwnCardsTextMax letters goes over the limit by the length of its header and number.
  const Case cases[] = {
      {"", OwnCardsRefusal::Damaged},
      {"tovalo cards 2\n1 a", OwnCardsRefusal::Damaged},
      {"garbage \x9c\x01", OwnCardsRefusal::Damaged},
      {head + "1 a\n1 b", OwnCardsRefusal::Damaged},  // a number twice
      {head + "0 a", OwnCardsRefusal::Damaged},
      {head + "01 a", OwnCardsRefusal::Damaged},
      {head + "-3 a", OwnCardsRefusal::Damaged},
      {head + "99999999999 a", OwnCardsRefusal::Damaged},
      {head + "x a", OwnCardsRefusal::Damaged},
      {head + "1", OwnCardsRefusal::Damaged},
      {head + "1 a\n", OwnCardsRefusal::Damaged},  // an empty last line
      {sixtyOne, OwnCardsRefusal::TooLong},
      {head + "1 " + std::string(HelperClass::kOwnCardsTextMax, 'a'), OwnCardsRefusal::TooLong},
      {head + "1 <script>alert(1)</script>", OwnCardsRefusal::BadCard, 1},
      {head + "1 fine\n2 <img src=x onerror=alert(1)>", OwnCardsRefusal::BadCard, 2},
      {head + "1 fine\n2 fine too\n3 {Player1} vs {Player2}", OwnCardsRefusal::BadCard, 3},
      {head + "1 \xE2\x80\xAE"
              "evil",
       OwnCardsRefusal::BadCard, 1},
      {head + "1 a\rb", OwnCardsRefusal::BadCard, 1},
      {head + "1  padded", OwnCardsRefusal::BadCard, 1},
      {head + "1 " + Repeat("a", 281), OwnCardsRefusal::BadCard, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    const HelperClass::OwnCardsRead read = HelperClass::DecodeOwnCards(c.text);
    // The reason is dereferenced on the next line, so a text that was wrongly accepted has to stop
    // the test first.
    ASSERT_TRUE(read.refused);
    EXPECT_EQ(*read.refused, c.why);
    EXPECT_TRUE(read.cards.empty()) << "nothing of a refused text is taken, not even its good cards";
    EXPECT_EQ(read.badCard, c.badCard);
  }
}

TEST(OwnCardsText, ASharedListAddsOnlyWhatIsNewNumberedOnFromThePhone) {
  const std::vector<OwnCard> kept = {{1, "mine"}, {4, "both"}};
  const std::vector<OwnCard> shared = {{1, "both"}, {2, "theirs"}, {3, "theirs"}, {9, "also theirs"}};
  // Cards are matched by text, not by number: "both" is skipped though it is 4 here and 1 there,
  // and "theirs" is taken although its number 2 differs from that of its twin, 3, which is
  // dropped. The two left over are numbered from the third argument, 5 and 6.
  const auto fresh = HelperClass::NewOwnCards(kept, shared, 5);
  ASSERT_EQ(fresh.size(), 2u);
  EXPECT_EQ(fresh[0].number, 5);
  EXPECT_EQ(fresh[0].text, "theirs");
  EXPECT_EQ(fresh[1].number, 6);
  EXPECT_EQ(fresh[1].text, "also theirs");
  std::vector<OwnCard> full;
  // One place is left free. The shared list has three different texts that are all new to this
  // one, so a result of one card can only come from the limit.
  for (int i = 1; i <= static_cast<int>(HelperClass::kOwnCardsMax) - 1; ++i)
    full.push_back({i, "c" + std::to_string(i)});
  EXPECT_EQ(HelperClass::NewOwnCards(full, shared, 100).size(), 1u) << "no more than a group can keep";
}

// ---- In play ----

namespace {

// Numbers the cards from 1 in the order given, which fixes the ids the tests look for. A failed
// ASSERT leaves only this helper, not the test that called it, and the mix switch is then not set.
void StoreCards(tovalo::PreferenceStore& prefs, const std::vector<std::string>& texts, bool mixed) {
  std::vector<OwnCard> cards;
  for (std::size_t i = 0; i < texts.size(); ++i) cards.push_back({static_cast<std::int32_t>(i + 1), texts[i]});
  OwnCardStore store(prefs);
  ASSERT_TRUE(store.Save(cards));
  store.SetMixed(mixed);
}

// A game of the own cards' category, or of category 0 with the cards mixed in.
struct OwnGame : GameHarness {
  OwnGame(std::vector<std::string> own, bool mixed, int category, std::uint32_t seed = 3) {
    platform.random.Reseed(seed);
    SetRoster({"Ann", "Bob", "Cy"});
    // Both bounds are 2, so {sips} can only come out as 2 whatever the seed, and a test can look
    // for "2 sips".
    platform.prefs.SetInt("tovalomin", 2);
    platform.prefs.SetInt("tovalomax", 2);
    StoreCards(platform.prefs, own, mixed);
    GameData::Category(category);
    Load("Gameplay");
    gm = GameplayManager::instance;
    // The own category sends no request, so there is no request 0 to answer; the others wait for
    // their download.
    if (category != HelperClass::kOwnCategory) platform.web.Succeed(0, Feed(30, 3));
    Frame();
  }
  void Next() {
    // Outlasts the half second for which a card change hides the controls, so the click comes
    // after the change has ended.
    Advance(0.6);
    gm->clickNext();
  }
  // Own cards are told apart by id. The ids are negative and derived from the number: card 1 has
  // -2, card 2 has -3.
  bool OwnOnScreen() const { return HelperClass::IsOwnCardId(gm->chalengeCurrent.id); }
  GameplayManager* gm = nullptr;
};

}  // namespace

TEST(OwnCardsInPlay, TheirCategoryDealsEveryCardOnceARoundAndNothingReachesTheService) {
  OwnGame g({"A {Player1} {sips} sip(s)", "B {Player2}", "C <b>{AtoZ}</b>"}, false, HelperClass::kOwnCategory);
  EXPECT_TRUE(g.platform.web.posts().empty()) << "their cards are on the phone: no download";
  std::vector<std::string> seen;
  for (int i = 0; i < 9; ++i) {
    // The first card is on screen once the game has loaded, so the first turn only reads it; nine
    // cards take eight clicks.
    if (i) g.Next();
    ASSERT_TRUE(g.OwnOnScreen());
    // The first letter names the card. It stands outside the placeholders, so filling in names and
    // sips does not change it.
    seen.push_back(g.gm->chalengeCurrent.question.substr(0, 1));
    if (seen.back() == "A") EXPECT_NE(g.Text("tmpdare").find("2 sips"), std::string::npos) << g.Text("tmpdare");
    EXPECT_FALSE(g.Shown("objlikedislike")) << "no votes on their own cards";
    EXPECT_FALSE(g.Shown("btnreport"));
    EXPECT_EQ(g.Text("tmptitle").find(g.platform.localization.Term("Own cards")) != std::string::npos, true);
  }
  for (int round = 0; round < 3; ++round) {
    // Cuts the nine letters into threes; round 1, for example, is places 3 to 5. The order may
    // differ from round to round, only the set has to be complete.
    std::set<std::string> one(seen.begin() + round * 3, seen.begin() + round * 3 + 3);
    EXPECT_EQ(one.size(), 3u) << "round " << round << ": none again before all have come round";
  }
  // A vote or a report on such a card (the controls are hidden) still posts nothing.
  g.gm->clicklikedislike(true);
  g.gm->confirmreport(true);
  EXPECT_TRUE(g.platform.web.posts().empty());
  // The 5 is the own cards' category, the same as in their done list listquestiondone_qv5.
  EXPECT_FALSE(g.platform.prefs.HasKey("reportedchallenges5"));
}

TEST(OwnCardsInPlay, MixedInTheyComeEveryFewCardsAndKeepTheirOwnDoneList) {
  OwnGame g({"own one {Player1}", "own two {Player2}"}, true, 0);
  // Places in the game counted from 1, kept in order so that the gap between own cards can be
  // measured.
  std::vector<int> ownAt;
  std::set<std::int32_t> ownIds, categoryIds;
  for (int card = 1; card <= 40; ++card) {
    if (card > 1) g.Next();
    if (g.OwnOnScreen()) {
      ownAt.push_back(card);
      EXPECT_TRUE(ownIds.insert(g.gm->chalengeCurrent.id).second) << "an own card twice before the category's round";
      EXPECT_FALSE(g.Shown("objlikedislike"));
    } else if (!g.Shown("_blackLineTop")) {
      // Cards shown with the black line are left out of both checks, so their ids may repeat
      // without failing the test.
      EXPECT_TRUE(categoryIds.insert(g.gm->chalengeCurrent.id).second) << "the category's cards do not repeat either";
    }
  }
  ASSERT_EQ(ownAt.size(), 2u) << "both come, once each";
  EXPECT_LE(ownAt[0], 4);
  // Own cards at places 3 and 8 would pass, at 3 and 9 they would not.
  EXPECT_LE(ownAt[1] - ownAt[0], 5);
  // Their ids are kept apart from the category's.
  const std::string categoryDone = g.platform.prefs.GetString("listquestiondone_qv0");
  // Only own ids carry a minus sign, so a single one in the category's list means that an own card
  // was entered there.
  EXPECT_EQ(categoryDone.find('-'), std::string::npos) << categoryDone;
  const std::string ownDone = g.platform.prefs.GetString("listquestiondone_qv5");
  EXPECT_TRUE(ownDone == "-2,-3" || ownDone == "-3,-2") << ownDone;
  for (const auto& p : g.platform.web.posts()) EXPECT_EQ(p.body.find("-2"), std::string::npos) << p.body;
}

TEST(OwnCardsInPlay, ANewDealFinishesTheirRoundThenBeginsANewOne) {
  OwnGame g({"own one", "own two", "own three"}, true, 0);
  // Written after the first game has begun, so it replaces whatever that game entered and the next
  // deal starts from it. Ids -2 and -3 are "own one" and "own two", which leaves "own three".
  g.platform.prefs.SetString("listquestiondone_qv5", "-2,-3");  // two dealt in an earlier game
  // Index of the last request answered. The constructor answered request 0, so the first new deal
  // answers 1 and the second 2.
  std::size_t answered = 0;
  auto newDeal = [&] {
    g.gm->StartGameWhilePlaying(0);
    g.Advance(0.6);
    g.platform.web.Succeed(++answered, Feed(30, 3));
    g.Frame();
  };
  // The own cards among the deal's first cards (the one on screen included).
  auto ownIn = [&](int cards) {
    std::vector<std::string> own;
    for (int i = 0; i < cards; ++i) {
      if (i) g.Next();
      if (g.OwnOnScreen()) own.push_back(g.gm->chalengeCurrent.question);
    }
    return own;
  };
  newDeal();
  EXPECT_EQ(ownIn(20), std::vector<std::string>{"own three"}) << "the one not yet dealt, and then none";
  newDeal();
  // Sixteen cards are enough for all three: with the first by card 4 and gaps of at most 5, the
  // third comes by card 14. The set shows that they differ, and the vector's size that none came
  // twice.
  const auto again = ownIn(16);
  EXPECT_EQ(std::set<std::string>(again.begin(), again.end()).size(), 3u) << "a new round of all three";
  EXPECT_EQ(again.size(), 3u);
}

TEST(OwnCardsInPlay, SwitchedOffOrWithoutCardsTheGameIsAsBefore) {
  for (bool mixed : {false, true}) {
    SCOPED_TRACE(mixed ? "mixed, no cards" : "cards, not mixed");
    OwnGame g(mixed ? std::vector<std::string>{} : std::vector<std::string>{"own"}, mixed, 0);
    // Twenty cards go well past the fourth, by which a mixed-in card would have shown up.
    for (int i = 0; i < 20; ++i) {
      g.Next();
      EXPECT_FALSE(g.OwnOnScreen());
    }
  }
}

// ---- The panel on the roster screen ----

namespace {

struct Panel : GameHarness {
  explicit Panel(tovalo::SharedCards opened = {}) {
    SetRoster({"Ann", "Bob"});
    platform.prefs.SetString("brevoxplayers", "Ann=Bob");
    platform.prefs.SetInt("tovalomax", 3);
    // Put in place before the screen loads, so that a shared link is already there when the panel
    // starts.
    platform.share.opened = std::move(opened);
    Load("Player");
    Frame();
  }
  void Type(const std::string& text) {
    Object("inputowncard").input()->SetText(text);
    Frame();
  }
  // Reads through a new store each time, so the tests see what the preferences hold, not what the
  // panel remembers.
  std::vector<HelperClass::OwnCard> Kept() { return OwnCardStore(platform.prefs).Load(); }
};

}  // namespace

TEST(OwnCardsPanel, ShowsTheCardFinishedAsItIsTypedRefusesWhatIsWrongAndKeepsTheRest) {
  Panel p;
  ASSERT_TRUE(p.Click("btnowncards"));
  p.Frame();
  ASSERT_TRUE(p.Shown("objowncards"));
  p.Type("{Player1} gives {Player2} {sips} sip(s)");
  // The roster's first two names stand in for the players and tovalomax, 3, for the sips, so the
  // preview does not depend on chance.
  EXPECT_EQ(p.Text("txtownpreview"), tovalo::PlainRun("Ann") + " gives " + tovalo::PlainRun("Bob") + " 3 sips");
  EXPECT_FALSE(p.Shown("txtownerror"));
  p.Type("{Player1} <i>drinks</i>");
  EXPECT_TRUE(p.Shown("txtownerror"));
  EXPECT_NE(p.Text("txtownerror").find(tovalo::PlainRun("<i>")), std::string::npos) << p.Text("txtownerror");
  EXPECT_EQ(p.Text("txtownpreview"), "");
  // The click itself succeeds although the card is refused: the button stays usable, and it is the
  // handler that declines to save.
  ASSERT_TRUE(p.Click("btnownadd"));
  EXPECT_TRUE(p.Kept().empty()) << "a refused card is not kept";
  p.Type("  {Player1} sings or drinks {sips} sip(s)  ");
  ASSERT_TRUE(p.Click("btnownadd"));
  p.Frame();
  ASSERT_EQ(p.Kept().size(), 1u);
  // Outer spaces are trimmed before saving. Kept, the leading ones would make the card's own text
  // form unreadable, as a card may not begin with a space.
  EXPECT_EQ(p.Kept()[0].text, "{Player1} sings or drinks {sips} sip(s)");
  EXPECT_EQ(p.Object("inputowncard").input()->text(), "");
  EXPECT_EQ(p.Object("objownlist").childCount(), 1u);
  EXPECT_EQ(p.Text("txtownstatus"), p.platform.localization.Term("Own card saved"));
  ASSERT_EQ(p.platform.share.shown.size(), 2u) << "the link follows the cards";
  EXPECT_EQ(p.platform.share.shown.back(), HelperClass::EncodeOwnCards(p.Kept()));
  EXPECT_TRUE(p.Shown("objownshare"));

  // Blocked storage: said so, and the card stays for the session.
  p.platform.prefs.SetLasting(false);
  p.Type("{Player2} hums or drinks");
  ASSERT_TRUE(p.Click("btnownadd"));
  // Read without a frame in between, so the message has to be set by the click itself.
  EXPECT_EQ(p.Text("txtownstatus"), p.platform.localization.Term("Own cards not kept"));
  EXPECT_EQ(p.Kept().size(), 2u);

  // The mix switch, and a delete.
  ASSERT_TRUE(p.Click("btnownmix"));
  EXPECT_TRUE(OwnCardStore(p.platform.prefs).Mixed());
  EXPECT_EQ(p.Text("txtownmix"), p.platform.localization.Term("Own cards mix on"));
  p.Frame();
  tovalo::GameObject* first = p.Object("objownlist").child(0);
  ASSERT_NE(first, nullptr);
  // Searched from the row, not the whole screen, so that the button found belongs to the first
  // card.
  ASSERT_TRUE(first->FindDescendant("btnowndelete")->button()->Click());
  p.Frame();
  ASSERT_EQ(p.Kept().size(), 1u);
  EXPECT_EQ(p.Kept()[0].text, "{Player2} hums or drinks");
}

TEST(OwnCardsPanel, ASharedLinkAsksFirstAndABadOneAddsNothing) {
  const std::string text = HelperClass::EncodeOwnCards({{3, "from afar {Player1}"}, {8, "mine already"}});
  using State = tovalo::SharedCards::State;
  struct Case {
    tovalo::SharedCards link;
    bool asks;
    // Left empty, the message is not compared; the link with the script tag is checked only for
    // not asking.
    std::string term;  // the refusal's message begins with it
  };
  const Case cases[] = {
      {{State::Text, text}, true, ""},
      {{State::Damaged, ""}, false, "Own link damaged"},
      {{State::TooLong, ""}, false, "Own link too long"},
      {{State::Text, "tovalo cards 1\n1 fine\n2 <script>alert(1)</script>"}, false, ""},
      {{State::Text, "not cards at all"}, false, "Own link damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link.text.substr(0, 40));
    // A link that does not ask has no yes button, so both turns press no and must leave the kept
    // card alone.
    for (bool answer : {true, false}) {
      Panel p;
      // Saved before the relaunch, so the panel opens the link with this card already on the
      // phone. Its text equals shared card 8, which is why only one card is offered.
      OwnCardStore(p.platform.prefs).Save({{1, "mine already"}});
      p.Relaunch();
      p.SetRoster({"Ann", "Bob"});
      p.platform.share.opened = c.link;
      p.Load("Player");
      p.Frame();
      ASSERT_TRUE(p.Shown("objownshared"));
      EXPECT_EQ(p.Shown("btnownsharedyes"), c.asks);
      if (!c.term.empty()) EXPECT_EQ(p.Text("txtownshared"), p.platform.localization.Term(c.term));
      if (c.asks) EXPECT_EQ(p.Object("objownsharedlist").childCount(), 1u) << "only the card not kept yet";
      ASSERT_TRUE(p.Click(answer && c.asks ? "btnownsharedyes" : "btnownsharedno"));
      p.Frame();
      EXPECT_FALSE(p.Shown("objownshared"));
      const auto kept = p.Kept();
      if (answer && c.asks) {
        ASSERT_EQ(kept.size(), 2u);
        EXPECT_EQ(kept[1].text, "from afar {Player1}");
        EXPECT_EQ(kept[1].number, 2) << "numbered on from this phone's own";
      } else {
        ASSERT_EQ(kept.size(), 1u) << "nothing lost, nothing added";
        EXPECT_EQ(kept[0].text, "mine already");
      }
    }
  }
}
