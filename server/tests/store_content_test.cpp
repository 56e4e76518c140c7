// Challenge files: the seed content's rules and the JSON/CSV readers.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <regex>
#include <set>

#include "store/Content.h"

namespace tovalo::server::content {
namespace {

// Uses EXPECT because ASSERT macros can stand only in functions that return nothing. After a
// failure the callers still run, on whatever rows were loaded.
std::vector<ChallengeRow> Seed() {
  std::vector<ChallengeRow> rows;
  std::string error;
  EXPECT_TRUE(LoadSeed(DefaultSeedDir(), &rows, &error)) << error;
  return rows;
}

TEST(SeedContent, EveryCategoryHasEnoughWellFormedCards) {
  const auto rows = Seed();
  // Two spellings of a duel are allowed: each name bold with a plain " vs " between them, or the
  // whole "{Player1} vs {Player2}" inside one pair of bold tags.
  static const std::regex kDuel(R"(<b>\{Player1\}</b> vs <b>\{Player2\}</b>|<b>\{Player1\} vs \{Player2\}</b>)");
  // Matches anything between braces, so a misspelt name such as "{Player3}" is found and then
  // reported as unknown.
  static const std::regex kPlaceholder(R"(\{[^}]*\})");
  const std::set<std::string> known = {"{Player1}", "{Player2}", "{sips}", "{AtoZ}"};
  const std::set<std::string> languages = {"en", "fr", "es", "it", "sv", "da", "nl", "fi", "de", "pl", "no", "ru"};
  // Indexing the map creates a language's five counters set to zero, so counting can start without
  // any preparation.
  std::map<std::string, std::array<int, 5>> normal, duel;
  std::set<std::string> questions;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.lang + ": " + r.question);
    // CheckRow gives empty text for a good row and otherwise the complaint, which then shows in
    // the failure message.
    EXPECT_EQ(CheckRow(r), "");
    ASSERT_TRUE(languages.count(r.lang));
    // The category indexes an array of 5 further down, so a value outside 0 to 4 must end the test
    // here.
    ASSERT_GE(r.category, 0);
    ASSERT_LE(r.category, 4);
    EXPECT_GE(r.players, 2);
    // The key joins language, category digit and question. The same question may thus appear in
    // two categories or languages, but not twice in one.
    EXPECT_TRUE(questions.insert(r.lang + std::to_string(r.category) + r.question).second) << "duplicate";
    // The game treats any "vs" as a duel, so a normal card must not contain it by accident.
    bool isDuel = r.question.find("vs") != std::string::npos;
    // Once the text contains "vs" anywhere it must match one of the duel forms. A normal card with
    // such letters inside a word fails here.
    if (isDuel) {
      EXPECT_TRUE(std::regex_search(r.question, kDuel)) << "duel not in a form the game shows";
      ++duel[r.lang][r.category];
    } else {
      ++normal[r.lang][r.category];
    }
    // Visits each placeholder in the question; a default-made sregex_iterator marks the end.
    for (std::sregex_iterator it(r.question.begin(), r.question.end(), kPlaceholder), end; it != end; ++it)
      EXPECT_TRUE(known.count(it->str())) << "unknown placeholder " << it->str();
    // "(s)" follows the word it pluralises, and only where a sip count decides it.
    if (r.lang != "en" && r.lang != "fr" && r.lang != "es") continue;
    for (size_t at = r.question.find("(s)"); at != std::string::npos; at = r.question.find("(s)", at + 1)) {
      // "sip(s)" passes because 'p' precedes the bracket. The test at > 0 comes first so that at -
      // 1 cannot wrap around, and the cast is needed because isalpha is undefined for negative
      // char values.
      EXPECT_TRUE(at > 0 && std::isalpha(static_cast<unsigned char>(r.question[at - 1])));
      EXPECT_NE(r.question.find("{sips}"), std::string::npos);
    }
  }
  // Walks the fixed list rather than the languages found, so a language without a single card
  // fails with a count of 0.
  for (const std::string& lang : languages) {
    for (int c = 0; c < 5; ++c) {
      // 30 normal cards and 5 duels make at least 35 for each language and category, the number
      // the storage tests expect in a freshly seeded feed.
      EXPECT_GE(normal[lang][c], 30) << lang << " category " << c;
      EXPECT_GE(duel[lang][c], 5) << lang << " category " << c;
    }
  }
  std::set<int> colours;
  for (const auto& r : rows) colours.insert(r.colortemp);
  // Comparing whole sets checks two things at once: each colour from 0 to 4 is used somewhere, and
  // no other value occurs.
  EXPECT_EQ(colours, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST(SeedContent, TeamCategoryAddressesTeams) {
  // The English word; other languages name teams in their own.
  for (const auto& r : Seed()) {
    // Category 3 is the team category. Duels are left out because they address two players by
    // name.
    if (r.lang != "en" || r.category != 3 || r.question.find("vs") != std::string::npos) continue;
    // Leaves out the first letter so that both "Team" and "team" match.
    EXPECT_NE(r.question.find("eam"), std::string::npos) << r.question;
  }
}

// One CSV text and the rows it should give. titleQuestion stays empty for refused files, where it
// is not compared.
struct CsvCase {
  const char* name;
  std::string text;
  bool ok;
  std::vector<std::pair<std::string, std::string>> titleQuestion;  // expected rows
};

TEST(ContentFiles, CsvReader) {
  // A doubled quote inside a quoted field stands for one quote, and a line break inside quotes
  // belongs to the value. Columns are found by their header name, so their order is free and
  // unknown ones are ignored, but a row with more fields than the header refuses the file.
  const std::vector<CsvCase> cases = {
      {"plain", "title,question\nA,drink {sips} sip(s)\n", true, {{"A", "drink {sips} sip(s)"}}},
      {"quoted comma and quote", "title,question\n\"A, b\",\"say \"\"hi\"\"\"\n", true, {{"A, b", "say \"hi\""}}},
      {"line break in quotes, CRLF", "title,question\r\nA,\"one\ntwo\"\r\n", true, {{"A", "one\ntwo"}}},
      {"BOM and blank lines", "\xEF\xBB\xBFtitle,question\n\nA,q\n\n", true, {{"A", "q"}}},
      {"columns in any order, extra ignored", "note,question,title\nx,q,A\n", true, {{"A", "q"}}},
      {"no question column", "title,colortemp\nA,1\n", false, {}},
      {"field count differs", "title,question\nA,q,extra\n", false, {}},
      {"unterminated quote", "title,question\nA,\"q\n", false, {}},
      {"not an integer", "title,question,players\nA,q,two\n", false, {}},
      {"colortemp out of range", "title,question,colortemp\nA,q,5\n", false, {}},
      {"empty question", "title,question\nA,\n", false, {}},
      {"not UTF-8", "title,question\nA,\xC3\x28\n", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ChallengeRow> rows;
    std::string error;
    // The pair gives the language and category for rows that name none. No file here has such
    // columns, so each row must come out as en and 2.
    bool ok = ParseCsv(c.text, {"en", 2}, &rows, &error);
    EXPECT_EQ(ok, c.ok) << error;
    if (!ok) {
      EXPECT_FALSE(error.empty());
      // Reading is all or nothing: a caller that gets false must not find rows from before the bad
      // line.
      EXPECT_TRUE(rows.empty()) << "a refused file adds nothing";
      continue;
    }
    // The loop indexes titleQuestion by row number, so the sizes have to agree first.
    ASSERT_EQ(rows.size(), c.titleQuestion.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].title, c.titleQuestion[i].first);
      EXPECT_EQ(rows[i].question, c.titleQuestion[i].second);
      EXPECT_EQ(rows[i].lang, "en");
      EXPECT_EQ(rows[i].category, 2);
    }
  }
}

// The nearest source wins: first the row, then the file's own fields, then the options. With file
// fr/3 and options en/1 the row becomes fr/3, and a row that says de/0 beats a file that says fr.
// If none of the three names a value, the file is refused rather than given a default.
TEST(ContentFiles, LanguageAndCategoryComeFromRowFileOrOptions) {
  struct Case {
    const char* name;
    std::string json;
    RowDefaults options;
    bool ok;
    std::string lang;
    int category;
  };
  const std::vector<Case> cases = {
      {"options", R"([{"title":"t","question":"q"}])", {"en", 1}, true, "en", 1},
      {"file fields beat options",
       R"({"lang":"fr","category":3,"challenges":[{"title":"t","question":"q"}]})",
       {"en", 1},
       true,
       "fr",
       3},
      {"row fields beat the file",
       R"({"lang":"fr","challenges":[{"lang":"de","category":0,"title":"t","question":"q"}]})",
       {},
       true,
       "de",
       0},
      {"no language anywhere", R"([{"category":1,"title":"t","question":"q"}])", {}, false, "", 0},
      {"no category anywhere", R"([{"lang":"en","title":"t","question":"q"}])", {}, false, "", 0},
      {"wrong type", R"([{"title":"t","question":"q","players":"2"}])", {"en", 1}, false, "", 0},
      {"missing title", R"([{"question":"q"}])", {"en", 1}, false, "", 0},
      {"not JSON", R"([{"title":"t",)", {"en", 1}, false, "", 0},
      {"not an array", R"({"title":"t","question":"q"})", {"en", 1}, false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ChallengeRow> rows;
    std::string error;
    // The options are passed even where the file overrides them, so a reversed priority would
    // show.
    EXPECT_EQ(ParseJson(c.json, c.options, &rows, &error), c.ok) << error;
    if (!c.ok) {
      // Refused files add no rows here either, the same rule as for CSV.
      EXPECT_TRUE(rows.empty());
      continue;
    }
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].lang, c.lang);
    EXPECT_EQ(rows[0].category, c.category);
  }
}

TEST(ContentFiles, ExportReadsBackIdentically) {
  std::vector<ChallengeRow> rows;
  std::string error;
  ASSERT_TRUE(ParseJson(
      R"([{"lang":"en","category":4,"colortemp":3,"players":5,"title":"T \"x\"","question":"\u00e9\n{AtoZ}"}])", {},
      &rows, &error))
      << error;
  std::vector<ChallengeRow> back;
  // Empty options on the way back mean the export must write language and category into its rows
  // or the file around them; otherwise this read would be refused.
  ASSERT_TRUE(ParseJson(ExportJson(rows), {}, &back, &error)) << error;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].title, rows[0].title);
  EXPECT_EQ(back[0].question, rows[0].question);
  EXPECT_EQ(back[0].colortemp, 3);
  EXPECT_EQ(back[0].players, 5);
  EXPECT_EQ(back[0].category, 4);
}

// Accepted text includes sequences of two, three and four bytes. Refused are cut-off sequences,
// longer spellings of a shorter character, surrogates and code points past the end of Unicode.
TEST(ContentFiles, Utf8Check) {
  const std::pair<std::string, bool> cases[] = {
      {"plain", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8D\xBB", true},  // é € 🍻
      {"\xC3", false},                                 // cut short
      {"\xC0\xAF", false},                             // overlong '/'
      {"\xED\xA0\x80", false},                         // surrogate
      {"\xF4\x90\x80\x80", false},                     // past U+10FFFF
      {"\xFF", false},
      {"a\xE2\x82", false},
  };
  // PrintToString shows unprintable bytes as escapes, so the message stays readable for malformed
  // text.
  for (const auto& [text, ok] : cases) EXPECT_EQ(IsValidUtf8(text), ok) << ::testing::PrintToString(text);
}

}  // namespace
}  // namespace tovalo::server::content
