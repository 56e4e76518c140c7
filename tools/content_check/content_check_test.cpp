// One small data set that passes, and one fault at a time put into it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>

#include "ContentCheck.h"

using contentcheck::Check;
using contentcheck::DataSet;
using contentcheck::Options;
using nlohmann::json;

namespace {

// Holds the data as editable JSON and plain text until Build turns it into file texts, so a case
// can change one value and leave the rest as it was. The texts depend on each other: an edit here
// can trip several checks at once, or hide the fault a case below wants to see.
struct Fixture {
  // Language name -> term -> text. The key is the name ("Polish"), while content is keyed by the
  // code ("pl").
  std::map<std::string, json> langs;
  std::map<std::string, json> content;  // code -> category 0 records
  std::string layout;
  // Language name -> list of rules, the shape ParseRules reads.
  json rules;

  Fixture() {
    // The reference language: a term that stands in another language but not here is reported. In
    // content0, "&" parts the challenges and "_" parts colour, number and text, so "1_1_%s and %a
    // swap seats" has colour 1.
    langs["English"] = {
        {"QUERYSELECT",
         "SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = %mode% AND players <= "},
        {"content0",
         "0_0_%s, sing a song or drink {sips} sip(s).&1_1_%s and %a swap seats, or both drink {sips} sip(s)."},
        {"Category0", "Warm-up"},
        {"Category1", "Challenge"},
        {"Rate dare", "Dare: {Player1}, rate us in the store!"},
        {"Cheers", "Cheers!"},
        {"Cheers soft", "Let's play!"},
        {"Cat1", "Hot"},
        {"Cat1 soft", "Flirty"},
        {"flagname", "en"},
        {"server app name", "Tovalo"},
        {"Notification 1 - test", "Back tonight?"},
        {"Notification 2 - test", "Friday!"},
        {"Notification 3 - test", "Saturday!"},
        {"catexample01", "Sing a song."},
        {"catexample02", "Swap seats."},
        {"Next card", "Next"},
        {"Back", "Back"}};
    // Carries the same terms as English, since a missing one and an extra one are both faults. The
    // plural marker is Polish's own, "(-ów)"; the English "(s)" would be reported here.
    langs["Polish"] = {
        {"QUERYSELECT",
         "SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'pl' AND category = %mode% AND players <= "},
        {"content0",
         "0_0_%s, zaśpiewaj piosenkę albo wypij {sips} łyk(-ów).&1_1_%s i %a zamieniają się miejscami albo oboje piją "
         "{sips} łyk(-ów)."},
        {"Category0", "Rozgrzewka"},
        {"Category1", "Wyzwanie"},
        {"Rate dare", "Wyzwanie: {Player1}, oceń nas w sklepie!"},
        {"Cheers", "Na zdrowie!"},
        {"Cheers soft", "Gramy!"},
        {"Cat1", "Gorąco"},
        {"Cat1 soft", "Flirt"},
        {"flagname", "pl"},
        {"server app name", "Tovalo"},
        {"Notification 1 - test", "Gramy dziś?"},
        {"Notification 2 - test", "Piątek!"},
        {"Notification 3 - test", "Sobota!"},
        {"catexample01", "Zaśpiewaj piosenkę."},
        {"catexample02", "Zamieńcie się miejscami."},
        {"Next card", "Dalej"},
        {"Back", "Wstecz"}};
    // Two normal cards and, at index 2, a duel with colortemp 2. The cases address the cards by
    // these positions, so a new card belongs at the end.
    content["en"] =
        json::array({{{"title", "Dare"},
                      {"question", "{Player1}, dance or drink {sips} sip(s)."},
                      {"colortemp", 0},
                      {"players", 2}},
                     {{"title", "Truth"},
                      {"question", "{Player1}, tell {Player2} a secret or drink {sips} sip(s)."},
                      {"colortemp", 1},
                      {"players", 2}},
                     {{"title", "Duel"},
                      {"question", "<b>{Player1}</b> vs <b>{Player2}</b>: thumb war. The loser drinks {sips} sip(s)."},
                      {"colortemp", 2},
                      {"players", 2}}});
    // Card 1 asks for 3 players, so just one normal card is left for a game of two, exactly the
    // minimum SmallOptions sets. The duel has one <b> around both names, where the English one has
    // a <b> for each; both forms must pass.
    content["pl"] =
        json::array({{{"title", "Wyzwanie"},
                      {"question", "{Player1}, zatańcz albo wypij {sips} łyk(-ów)."},
                      {"colortemp", 0},
                      {"players", 2}},
                     {{"title", "Prawda"},
                      {"question", "{Player1}, zdradź {Player2} sekret albo wypij {sips} łyk(-ów)."},
                      {"colortemp", 1},
                      {"players", 3}},
                     {{"title", "Pojedynek"},
                      {"question", "<b>{Player1} vs {Player2}</b>: kciuki. Przegrany pije {sips} łyk(-ów)."},
                      {"colortemp", 2},
                      {"players", 2}}});
    // The three colours in data-colscat are the colour table, so colortemp 0 to 2 is valid and 3
    // is outside. Each term named here must have a text in both languages. The cases insert
    // further markup before </main>.
    layout = R"(<!doctype html><html><body><main data-colscat="#111111 #222222 #333333">
      <button data-term="Next card">Next</button><button aria-label="Back" data-aria-term="Back"></button>
      </main></body></html>)";
    // The rule catches "oddaj kolejkę {Player2}": the verb, one word, then a player's name.
    // "przejmujesz kolejkę." has neither the verb nor a name after it, so it passes. json::array
    // keeps the list an array although it holds a single rule.
    rules = {{"Polish", json::array({{{"pattern", "(oddaj|daj) [a-ząćęłńóśźż]+ \\{Player[12]\\}"},
                                      {"reason", "a name after \"oddaj kolejkę\" needs the dative"},
                                      {"fails", "{Player1}, oddaj kolejkę {Player2}."},
                                      {"passes", "{Player2}, przejmujesz kolejkę."}}})}};
  }

  // Takes a snapshot: edits made to the fixture afterwards do not reach the returned set. A
  // language or code erased from the maps gets no entry at all, which is how the cases stand for a
  // missing file.
  DataSet Build() const {
    DataSet d;
    for (const auto& [name, terms] : langs) d.languageFiles[name] = terms.dump();
    // All records go in as category 0, which is why SmallOptions asks for a single category.
    for (const auto& [code, records] : content) d.contentFiles[code][0] = records.dump();
    d.layoutFiles["Gameplay.html"] = layout;
    d.rulesFile = rules.dump();
    return d;
  }
};

// Limits cut down to what the fixture holds: two offline challenges, two normal cards and one duel
// per language. Removing a single card can therefore fall below a minimum, as the too-few cases
// rely on.
Options SmallOptions() {
  Options o;
  // Own name and flag picture stay empty, so the picker is not checked and the flag term must
  // equal the code.
  o.languages = {{"English", "en"}, {"Polish", "pl"}};
  o.categories = 1;
  o.minOfflineChallenges = 2;
  o.minNormalChallenges = 2;
  o.minDuelChallenges = 1;
  o.minTwoPlayerChallenges = 1;
  // Matches no category, so the Polish card for 3 players is accepted; the team case sets 0 to
  // turn the check on.
  o.teamCategory = -1;
  return o;
}

// The languages' table with the picker's names and flags, for the flag list cases.
void WithFlags(Options& o) {
  // Replaces the whole table, in the order the picker must follow. It has the signature of
  // FaultCase::tune, so a case can name it directly.
  o.languages = {{"English", "en", "English", "assets/flag/en.svg"}, {"Polish", "pl", "Polski", "assets/flag/pl.svg"}};
}

// One entry of the picker's list. The own name goes in twice, as the button's aria-label and as
// the visible text, and the code only into lang, so a case can spoil one property by changing one
// argument.
std::string Flag(const std::string& name, const std::string& code, const std::string& native, const std::string& src) {
  return "<li data-language=\"" + name + "\"><button data-click=\"clicklg(" + name + ")\" lang=\"" + code +
         "\" aria-label=\"" + native + "\"><img src=\"" + src + "\" alt=\"\"><span>" + native + "</span></button></li>";
}

const std::string kEnglishFlag = Flag("English", "en", "English", "assets/flag/en.svg");
const std::string kPolishFlag = Flag("Polish", "pl", "Polski", "assets/flag/pl.svg");

// Puts the picker's list of flags into the fixture's layout.
void FlagList(Fixture& f, const std::vector<std::string>& flags) {
  // The name objflags also appears in the places the findings give, so the flag cases search for
  // it.
  std::string list = "<ul data-name=\"objflags\">";
  for (const auto& flag : flags) list += flag;
  // The position is found before the text changes. A layout without </main> would make insert
  // throw, so the tag has to stay in the fixture.
  f.layout.insert(f.layout.find("</main>"), list + "</ul>");
}

// One indented line per finding, used in failure messages to show what Check reported instead.
std::string Describe(const std::vector<contentcheck::Finding>& findings) {
  std::string out;
  for (const auto& f : findings) out += "  " + f.where + ": " + f.fault + "\n";
  return out;
}

// One row of the table below. Both where and fault are matched as substrings of the same finding,
// so they should be long enough not to fit another fault by chance.
struct FaultCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits.
  const char* name;
  std::function<void(Fixture&)> inject;
  const char* where;  // part of the place the finding names
  const char* fault;  // part of its description
  // True for faults that only the linked recogniser can see; such a case is skipped in a build
  // without it.
  bool needsServer = false;
  // Changes the options after SmallOptions has set them; null leaves them alone. Rows are filled
  // by position, so a row that gives this must write out needsServer too.
  void (*tune)(Options&) = nullptr;
};

// The index must be that of an existing card: for one past the end, the JSON library would quietly
// extend the array instead of failing, and the case would test a broken record.
void Question(Fixture& f, const char* code, int i, const char* text) { f.content[code][i]["question"] = text; }

// A row passes when at least one finding matches; others may appear beside it, as one edit can
// break several rules.
const FaultCase kCases[] = {
    {"MissingTerm", [](Fixture& f) { f.langs["Polish"].erase("Cheers"); }, "i18n/Polish.json",
     "term \"Cheers\" is missing"},
    {"EmptyTerm", [](Fixture& f) { f.langs["Polish"]["Cat1"] = " "; }, "i18n/Polish.json", "term \"Cat1\" is empty"},
    {"NamedTermMissingEverywhere",
     [](Fixture& f) {
       // Gone from the reference as well, so comparing Polish with English cannot reveal it; the
       // checker has to ask for this term by name.
       f.langs["English"].erase("catexample02");
       f.langs["Polish"].erase("catexample02");
     },
     "i18n/Polish.json", "term \"catexample02\" is missing"},
    {"MissingLanguageFile", [](Fixture& f) { f.langs.erase("Polish"); }, "i18n/Polish.json", "missing"},
    {"TermNotInReference", [](Fixture& f) { f.langs["Polish"]["Chers"] = "x"; }, "i18n/Polish.json",
     "\"Chers\" is not in the English reference"},
    {"UnknownPlaceholder", [](Fixture& f) { Question(f, "en", 0, "{Player3}, dance or drink {sips} sip(s)."); },
     "content/en/category-0.json: challenge 0", "unknown placeholder {Player3}"},
    {"OfflinePlaceholderInFeed", [](Fixture& f) { Question(f, "en", 0, "%s, dance or drink {sips} sip(s)."); },
     "challenge 0", "offline sets only"},
    {"ForeignPluralMarker", [](Fixture& f) { Question(f, "pl", 0, "{Player1}, zatańcz albo wypij {sips} sip(s)."); },
     "content/pl/category-0.json: challenge 0", "\"(s)\" is not one of Polish"},
    {"MarkerLeftUnresolved",
     [](Fixture& f) { Question(f, "pl", 1, "{Player1}, zdradź sekret albo wypij {sips} kieliszk(-ów)."); },
     "content/pl/category-0.json: challenge 1", "left unresolved at 1 sip"},
    {"ForeignMarkerInRateDare", [](Fixture& f) { f.langs["Polish"]["Rate dare"] = "{Player1}: {sips} klunk(ar)!"; },
     "term \"Rate dare\"", "\"(ar)\" is not one of Polish"},
    {"DuelNotInGameForm",
     [](Fixture& f) { Question(f, "en", 2, "{Player1} vs {Player2}: thumb war. The loser drinks {sips} sip(s)."); },
     "challenge 2", "not in the form"},
    {"NormalTextHidesVs",
     [](Fixture& f) { Question(f, "en", 0, "{Player1}, say \"avsluta\" or drink {sips} sip(s)."); }, "challenge 0",
     "takes it for a duel"},
    {"DuelInOfflineSet",
     [](Fixture& f) {
       // The base text holds challenges 0 and 1, so the appended one is challenge 2. The same
       // holds for the other cases that append to content0.
       f.langs["English"]["content0"] =
           f.langs["English"]["content0"].get<std::string>() + "&0_2_<b>%s</b> vs <b>%a</b>: thumb war, {sips} sip(s).";
     },
     "term \"content0\", challenge 2", "offline sets have no duels"},
    {"ColourOutsideTable", [](Fixture& f) { f.content["en"][1]["colortemp"] = 3; }, "challenge 1",
     "colortemp 3 is outside the colour table (3 colours)"},
    {"OfflineColourWithoutHeading",
     [](Fixture& f) {
       // Colour 2 is inside the three-colour table, but the fixture has headings only for 0 and 1,
       // so the heading is the thing that is missing.
       f.langs["Polish"]["content0"] =
           f.langs["Polish"]["content0"].get<std::string>() + "&2_2_%s pije {sips} łyk(-ów).";
     },
     "i18n/Polish.json: term \"content0\", challenge 2", "no heading term \"Category2\""},
    {"OfflineColourOutsideTable",
     [](Fixture& f) {
       // The heading is added to both languages so that neither a missing heading nor an unmatched
       // term is at fault, just the colour 7 against a table of three.
       f.langs["English"]["Category7"] = "Seven";
       f.langs["Polish"]["Category7"] = "Siedem";
       f.langs["English"]["content0"] =
           f.langs["English"]["content0"].get<std::string>() + "&7_2_%s drinks {sips} sip(s).";
     },
     "term \"content0\", challenge 2", "colour 7 is outside the colour table"},
    {"UnderscoreCutsOfflineQuestion",
     [](Fixture& f) {
       // "_" also parts the fields, so the one inside snake_case ends the question at "say snake".
       f.langs["English"]["content0"] = f.langs["English"]["content0"].get<std::string>() + "&0_2_%s, say snake_case.";
     },
     "challenge 2", "cuts the question short"},
    {"OfflineColourNotANumber",
     [](Fixture& f) {
       f.langs["English"]["content0"] = f.langs["English"]["content0"].get<std::string>() + "&x_2_%s, sing.";
     },
     "challenge 2", "is not a number"},
    {"TooFewOfflineChallenges", [](Fixture& f) { f.langs["Polish"]["content0"] = "0_0_%s pije {sips} łyk(-ów)."; },
     "term \"content0\"", "holds 1 challenges, fewer than 2"},
    {"DuplicateOfflineChallenge", [](Fixture& f) { f.langs["Polish"]["content0"] = "0_0_%s śpiewa.&1_1_%s śpiewa."; },
     "challenge 1", "duplicate challenge in this set"},
    {"StatementForAnotherLanguage",
     [](Fixture& f) {
       // The sound Polish statement with only the language changed, so the mismatch with 'pl' is
       // the one fault.
       f.langs["Polish"]["QUERYSELECT"] =
           "SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = %mode% AND players <= ";
     },
     "i18n/Polish.json: term \"QUERYSELECT\"", "asks for language 'en', not 'pl'", true},
    {"StatementTheServiceRefuses",
     [](Fixture& f) {
       // Language and %mode% stay right; only the column list differs from the form the service
       // takes.
       f.langs["Polish"]["QUERYSELECT"] =
           "SELECT * FROM Corvane WHERE lang = 'pl' AND category = %mode% AND players <= ";
     },
     "term \"QUERYSELECT\"", "does not accept it", true},
    {"StatementWithoutCategory",
     [](Fixture& f) {
       // A fixed number where %mode% belongs. This is found without the recogniser, so the case
       // also runs in builds that lack it.
       f.langs["Polish"]["QUERYSELECT"] =
           "SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'pl' AND category = 0 AND players <= ";
     },
     "term \"QUERYSELECT\"", "has no %mode%"},
    {"TagNeverClosed", [](Fixture& f) { Question(f, "en", 0, "<b>{Player1}, dance or drink {sips} sip(s)."); },
     "challenge 0", "<b> is never closed"},
    {"UnsupportedTag", [](Fixture& f) { Question(f, "en", 0, "<i>{Player1}</i>, dance or drink {sips} sip(s)."); },
     "challenge 0", "<i> is not one the cards show"},
    {"TagsCrossed",
     [](Fixture& f) { Question(f, "en", 0, "<b><color=#FF0000>{Player1}</b></color>, dance or drink {sips} sip(s)."); },
     "challenge 0", "closing tag </b> without"},
    {"ShortColourTag",
     [](Fixture& f) { Question(f, "en", 0, "<color=#F00>{Player1}</color>, dance or drink {sips} sip(s)."); },
     "challenge 0", "has no colour #RRGGBB"},
    {"DuplicateChallenge", [](Fixture& f) { Question(f, "pl", 1, "{Player1}, zatańcz albo wypij {sips} łyk(-ów)."); },
     "content/pl/category-0.json: challenge 1", "duplicate of challenge 0"},
    {"LayoutTermWithoutText", [](Fixture& f) { f.langs["Polish"].erase("Next card"); },
     "layout/Gameplay.html: data-term \"Next card\"", "no text in i18n/Polish.json"},
    {"AriaTermWithoutText", [](Fixture& f) { f.langs["Polish"]["Back"] = ""; },
     "layout/Gameplay.html: data-aria-term \"Back\"", "no text in i18n/Polish.json"},
    {"PlaceholderTermWithoutText",
     [](Fixture& f) { f.layout.insert(f.layout.find("</main>"), R"(<input data-placeholder-term="Team 1 name">)"); },
     "data-placeholder-term \"Team 1 name\"", "no text in i18n/English.json"},
    {"SeedContentMissing", [](Fixture& f) { f.content.erase("pl"); }, "content/pl/", "no seed content for Polish"},
    {"FlagNameNotTheCode", [](Fixture& f) { f.langs["Polish"]["flagname"] = "po"; }, "term \"flagname\"",
     "not the language's code 'pl'"},
    {"PlaceholderInPlainTerm", [](Fixture& f) { f.langs["Polish"]["Cheers"] = "Na zdrowie, {Player1}!"; },
     "term \"Cheers\"", "shown as it is"},
    {"RecordLacksField", [](Fixture& f) { f.content["en"][0].erase("colortemp"); }, "challenge 0",
     "needs a text \"title\""},
    {"FeedReaderSkipsRecord", [](Fixture& f) { f.content["en"][0]["colortemp"] = 5000000000LL; },
     "content/en/category-0.json", "feed reader: feed element 0 skipped"},
    {"TooFewDuels", [](Fixture& f) { f.content["pl"].erase(2); }, "content/pl/category-0.json",
     "0 duel challenges, fewer than 1"},
    {"DuelForMoreThanTwo", [](Fixture& f) { f.content["en"][2]["players"] = 3; },
     "content/en/category-0.json: challenge 2", "a duel needs only its two players"},
    {"TooFewCardsForTwoPlayers",
     [](Fixture& f) {
       // Both cards stay normal, so the minimum of 2 normal cards still holds, but neither suits
       // two players. The duel does, yet it is not counted, hence the expected 0.
       f.content["en"][0]["players"] = 3;
       f.content["en"][1]["players"] = 4;
     },
     "content/en/category-0.json", "0 normal challenges for two players"},
    {"TeamCardForMoreThanTwo", [](Fixture& f) { f.content["pl"][0]["players"] = 4; },
     "content/pl/category-0.json: challenge 0", "a team game asks for 2", false,
     [](Options& o) { o.teamCategory = 0; }},
    {"RateDareAsksForADrink",
     [](Fixture& f) { f.langs["English"]["Rate dare"] = "Dare: {Player1}, rate us or drink {sips} sip(s)!"; },
     "i18n/English.json: term \"Rate dare\"", "never asks for a drink"},
    {"RuleCatchesASeedCard",
     [](Fixture& f) { Question(f, "pl", 0, "{Player1}, oddaj kolejkę {Player2} albo wypij {sips} łyk(-ów)."); },
     "content/pl/category-0.json: challenge 0", "needs the dative"},
    {"RuleCatchesAnOfflineCard",
     [](Fixture& f) {
       // The offline %a must become {Player2} before the rules run, otherwise "daj kolejkę %a"
       // would not match a pattern that looks for {Player1} or {Player2}.
       f.langs["Polish"]["content0"] = f.langs["Polish"]["content0"].get<std::string>() + "&0_2_%s, daj kolejkę %a.";
     },
     "i18n/Polish.json: term \"content0\", challenge 2", "needs the dative"},
    {"RuleMissesItsOwnExample", [](Fixture& f) { f.rules["Polish"][0]["fails"] = "{Player1}, podaj sól."; },
     "rules.json: Polish rule 0", "does not catch its own failing example"},
    {"RuleCatchesItsNearExample",
     [](Fixture& f) { f.rules["Polish"][0]["passes"] = "{Player1}, daj kolejkę {Player2}."; },
     "rules.json: Polish rule 0", "catches its own passing example"},
    {"FlagOutOfTheTablesOrder",
     [](Fixture& f) {
       // Both flags are present and correct in themselves; only their order is wrong, which shows
       // at flag 0.
       FlagList(f, {kPolishFlag, kEnglishFlag});
     },
     "layout/Gameplay.html: objflags: flag 0 \"Polish\"", "stands where the languages' table has English", false,
     WithFlags},
    {"FlagMissing", [](Fixture& f) { FlagList(f, {kEnglishFlag}); }, "objflags", "has no flag for Polish", false,
     WithFlags},
    {"FlagOfALanguageNotShipped",
     [](Fixture& f) {
       // The extra flag stands last, so the first two keep their places and the fault falls on
       // flag 2 alone.
       FlagList(f, {kEnglishFlag, kPolishFlag, Flag("Klingon", "kl", "tlhIngan", "assets/flag/kl.svg")});
     },
     "objflags: flag 2 \"Klingon\"", "is not a language the game ships", false, WithFlags},
    {"FlagShowsAnotherPicture",
     [](Fixture& f) {
       FlagList(f, {kEnglishFlag, Flag("Polish", "pl", "Polski", "assets/flag/de.svg")});
     },
     "objflags: flag \"Polish\"", "does not show the flag assets/flag/pl.svg", false, WithFlags},
    {"FlagWithoutTheOwnName",
     [](Fixture& f) {
       // "Polish" is the English name of the language; the picker must show "Polski".
       FlagList(f, {kEnglishFlag, Flag("Polish", "pl", "Polish", "assets/flag/pl.svg")});
     },
     "objflags: flag \"Polish\"", "aria-label is not the language's own name 'Polski'", false, WithFlags},
    {"FlagButtonOfAnotherLanguage",
     [](Fixture& f) {
       // The list item and the click still say Polish; only the button's lang attribute differs.
       FlagList(f, {kEnglishFlag, Flag("Polish", "de", "Polski", "assets/flag/pl.svg")});
     },
     "objflags: flag \"Polish\"", "lang is not 'pl'", false, WithFlags},
    {"FlagTermShowsAnotherFlag", [](Fixture& f) { f.langs["Polish"]["flagname"] = "de"; }, "term \"flagname\"",
     "not the language's flag assets/flag/pl.svg", false, WithFlags},
    {"RuleThatIsNoPattern", [](Fixture& f) { f.rules["Polish"][0]["pattern"] = "(oddaj"; }, "rules.json",
     "is not a regular expression"},
    {"RuleWithoutExamples", [](Fixture& f) { f.rules["Polish"][0].erase("passes"); }, "rules.json", "needs the texts"},
    {"RulesForALanguageNotShipped", [](Fixture& f) { f.rules["Klingon"] = f.rules["Polish"]; }, "rules.json",
     "\"Klingon\", which is not a language the game ships"},
};

// Has no state of its own; each test builds a new Fixture, so no fault leaks from one case into
// the next.
class ContentCheckFaults : public testing::TestWithParam<FaultCase> {};

// The ground the fault cases stand on: as the untouched set gives no findings, what a case reports
// comes from its own edit.
TEST(ContentCheck, TheSmallDataSetPasses) {
  auto findings = Check(Fixture().Build(), SmallOptions());
  EXPECT_TRUE(findings.empty()) << Describe(findings);
}

// The same ground for the flag cases. It needs both halves, the list in the layout and the table
// with names and flags, since the small set alone never exercises the picker.
TEST(ContentCheck, AFlagListAsTheTableHasItPasses) {
  Fixture f;
  FlagList(f, {kEnglishFlag, kPolishFlag});
  Options options = SmallOptions();
  WithFlags(options);
  auto findings = Check(f.Build(), options);
  EXPECT_TRUE(findings.empty()) << Describe(findings);
}

TEST_P(ContentCheckFaults, IsNamedWithItsPlace) {
  const FaultCase& c = GetParam();
  // GTEST_SKIP returns from the test, so the case counts as skipped, not as passed.
  if (c.needsServer && !contentcheck::HasServerRecogniser()) GTEST_SKIP() << "built without the server";
  Fixture f;
  // Must come before Build, which copies the fixture's state into texts.
  c.inject(f);
  Options options = SmallOptions();
  if (c.tune) c.tune(options);
  auto findings = Check(f.Build(), options);
  bool found = false;
  // Place and fault must match in one and the same finding; a right place in one and a right text
  // in another do not count.
  for (const auto& x : findings)
    found = found || (x.where.find(c.where) != std::string::npos && x.fault.find(c.fault) != std::string::npos);
  EXPECT_TRUE(found) << "wanted at \"" << c.where << "\": \"" << c.fault << "\"; got:\n" << Describe(findings);
}

// Every rule of the real data catches its failing example and its passing one
// gets through all the rules of its language, so a rule that catches good cards
// shows here, not as a writer's puzzle.
TEST(ContentCheck, RealRulesCatchTheirExampleAndSpareTheNearOne) {
  // Reads the real file from the source tree, not the fixture's single rule.
  std::ifstream in(std::string(TOVALO_SOURCE_DIR) + "/tools/content_check/rules.json");
  ASSERT_TRUE(in) << "rules.json not found";
  // The extra parentheses around the first iterator keep this from being read as a function
  // declaration.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  const auto rules = contentcheck::ParseRules(text, &error);
  // ParseRules leaves out a rule that does not compile, so without this stop the loops would pass
  // over it in silence.
  ASSERT_EQ(error, "");
  // With no rules the loops would check nothing and the test would still pass.
  ASSERT_FALSE(rules.empty());
  for (const auto& [language, list] : rules)
    for (const auto& rule : list) {
      // The rule is tried alone, so a catch by a neighbouring rule cannot hide that this one
      // misses its example.
      const auto caught = contentcheck::BrokenRules({rule}, rule.fails);
      EXPECT_EQ(caught.size(), 1u) << language << ": " << rule.pattern << " misses " << rule.fails;
      // Here the whole list is tried: a good card must get past the language's other rules too.
      const auto spared = contentcheck::BrokenRules(list, rule.passes);
      // The streamed message is evaluated only when the expectation fails, that is when spared has
      // an element, so front() is not called on an empty list.
      EXPECT_TRUE(spared.empty()) << language << ": " << rule.passes << " is caught: " << spared.front();
    }
}

// Registers one test per row and names it after the row instead of its index, so a failure or a
// filter points straight at the case, e.g.
// OneFaultEach/ContentCheckFaults.IsNamedWithItsPlace/MissingTerm.
INSTANTIATE_TEST_SUITE_P(OneFaultEach, ContentCheckFaults, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
