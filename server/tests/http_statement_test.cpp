// The statement recogniser and the form decoder: what the game sends passes,
// everything that could make the text mean something else is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include <string>

#include "http/FormDecoder.h"
#include "http/Statement.h"
#include "protocol/WireProtocol.h"

namespace tovalo::server::http {
namespace {

// The form round trip must decode to exactly this text, so a change of spacing or case here needs
// the same change in that test's encoded body. It reads as lang en, category 3 and at most 4
// players.
constexpr char kFeed[] =
    "SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= 4";
// Lower-case and upper-case keywords stand side by side here and must still pass. The feed and
// vote recognisers have to refuse the same text, so it serves as a good sample in one test and as
// a wrong one in another.
constexpr char kSoft[] = "Select soft from Soft_manager where app = 'Tovalo' AND version = '2.1.7' AND platform = 1";

// One statement with the outcome it should give. The last three fields are compared only when the
// statement is accepted, so refused rows fill them with empty text and zeros that no check reads.
struct FeedCase {
  const char* text;
  bool ok;
  const char* lang;
  int category;
  // Compared with maxPlayers of the result: it is the upper bound from "players <= n", not an
  // exact number of players.
  int players;
};

// Letter case is free in keywords and names but not in the language value: LANG='fr' passes while
// lang = 'EN' is refused. Whitespace may be wide, a tab or a line break, or missing altogether
// around '=' and '<='.
TEST(HttpStatement, FeedShapes) {
  // Numbers must fit a 32-bit signed integer and have one spelling. players <= 2147483647 and
  // category = -2147483648 pass as the two ends of the range, category = 2147483648 is one too
  // many, and 03 is refused for its leading zero. Text after the last number refuses the whole
  // statement instead of being cut off.
  const FeedCase cases[] = {
      {kFeed, true, "en", 3, 4},
      // Keywords and names in any case, whitespace of any width: same meaning.
      {"select ID,COLORTEMP , title,question from corvane where LANG='fr' and CATEGORY=0 and players<=12", true, "fr",
       0, 12},
      {"SELECT\tid, colortemp, title, question\nFROM Corvane WHERE lang = 'de' AND category = 4 AND players <= 2", true,
       "de", 4, 2},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = -2147483648 AND players <= "
       "2147483647",
       true, "en", INT32_MIN, INT32_MAX},
      // Values are checked.
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'EN' AND category = 3 AND players <= 4", false,
       "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'eng' AND category = 3 AND players <= 4", false,
       "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = '' AND category = 3 AND players <= 4", false,
       "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 2147483648 AND players <= "
       "4",
       false, "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= "
       "99999999999999999999",
       false, "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 03 AND players <= 4", false,
       "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= 4x", false,
       "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = '3' AND players <= 4",
       false, "", 0, 0},
      // Injection attempts.
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= 4; DROP "
       "TABLE Corvane",
       false, "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= 4 -- x",
       false, "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= 4 /* x */",
       false, "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= 4 OR 1=1",
       false, "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= 4 UNION "
       "SELECT app, version, soft, platform FROM Soft_manager",
       false, "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en'' OR ''a''=''a' AND category = 3 AND "
       "players <= 4",
       false, "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'e' OR 'a'='a' AND category = 3 AND players <= "
       "4",
       false, "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = \"en\" AND category = 3 AND players <= 4",
       false, "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= (SELECT "
       "4)",
       false, "", 0, 0},
      {"SELECT id, colortemp, title, question, good FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= 4",
       false, "", 0, 0},
      {"SELECT * FROM Corvane WHERE lang = 'en' AND category = 3 AND players <= 4", false, "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Soft_manager WHERE lang = 'en' AND category = 3 AND players <= 4",
       false, "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3 AND players < 4", false,
       "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en' AND category = 3", false, "", 0, 0},
      {"SELECT id, colortemp, title, question FROM Corvane WHERE lang = 'en", false, "", 0, 0},
      {"", false, "", 0, 0},
  };
  for (const auto& c : cases) {
    // The result carries three parts: ok, the parsed value, and an error text that explains a
    // refusal.
    auto r = RecogniseFeed(c.text);
    // The statement and the recogniser's own reason go into the message, because the rows of the
    // table have no names.
    EXPECT_EQ(r.ok, c.ok) << c.text << " -> " << r.error;
    // A row whose outcome differs from the expected one has failed already. Comparing its values
    // as well would add only noise, so both flags must be true.
    if (r.ok && c.ok) {
      EXPECT_EQ(r.value.lang, c.lang) << c.text;
      EXPECT_EQ(r.value.category, c.category) << c.text;
      EXPECT_EQ(r.value.maxPlayers, c.players) << c.text;
    }
    if (!r.ok) {
      // A refusal has to say why; an empty error would leave the caller with nothing to report or
      // log.
      EXPECT_FALSE(r.error.empty()) << c.text;
    }
  }
}

// The two text values follow different rules: app may contain a space, as in 'Tovalo Lite', while
// version '2 1 7' is refused. Version does take letters, '-' and '+', as in '2.2.0-beta+3'. The
// conditions must come in the order app, version, platform; the same three in another order are
// refused.
TEST(HttpStatement, SoftShapes) {
  struct Case {
    const char* text;
    bool ok;
    const char* app;
    const char* version;
    int platform;
  };
  // The long version in the refused rows has 33 characters, each of them a plain digit, so its
  // length is the one thing wrong with it. Platform is a signed number: -1 passes and 2147483648
  // does not fit.
  const Case cases[] = {
      {kSoft, true, "Tovalo", "2.1.7", 1},
      {"SELECT SOFT FROM soft_manager WHERE APP='Tovalo' and VERSION='2.2.0-beta+3' and PLATFORM=2", true, "Tovalo",
       "2.2.0-beta+3", 2},
      {"Select soft from Soft_manager where app = 'Tovalo Lite' AND version = '10' AND platform = -1", true,
       "Tovalo Lite", "10", -1},
      {"Select soft from Soft_manager where app = '' AND version = '2.1.7' AND platform = 1", false, "", "", 0},
      {"Select soft from Soft_manager where app = 'Tovalo' AND version = '2.1.7;' AND platform = 1", false, "", "", 0},
      {"Select soft from Soft_manager where app = 'Tov%alo' AND version = '2.1.7' AND platform = 1", false, "", "", 0},
      {"Select soft from Soft_manager where app = 'Tovalo' AND version = '2 1 7' AND platform = 1", false, "", "", 0},
      {"Select soft from Soft_manager where app = 'Tovalo' AND version = '012345678901234567890123456789012' AND "
       "platform = 1",
       false, "", "", 0},
      {"Select soft from Soft_manager where app = 'Tovalo' AND version = '2.1.7' AND platform = 1 OR 1 = 1", false, "",
       "", 0},
      {"Select soft from Soft_manager where app = 'Tovalo' OR app = 'x' AND version = '2.1.7' AND platform = 1", false,
       "", "", 0},
      {"Select soft from Soft_manager where app = 'Tovalo' AND version = '2.1.7' AND platform = 1;", false, "", "", 0},
      {"Select soft from Soft_manager where app = 'Tovalo' AND version = '2.1.7' AND platform = 2147483648", false, "",
       "", 0},
      {"Select soft from Soft_manager where version = '2.1.7' AND app = 'Tovalo' AND platform = 1", false, "", "", 0},
      {"Select soft, app from Soft_manager where app = 'Tovalo' AND version = '2.1.7' AND platform = 1", false, "", "",
       0},
  };
  for (const auto& c : cases) {
    auto r = RecogniseSoft(c.text);
    EXPECT_EQ(r.ok, c.ok) << c.text << " -> " << r.error;
    // Values are looked at only when the statement was both expected to pass and did pass.
    if (r.ok && c.ok) {
      EXPECT_EQ(r.value.app, c.app);
      EXPECT_EQ(r.value.version, c.version);
      EXPECT_EQ(r.value.platform, c.platform);
    }
  }
  // An over-long app name, made rather than written out.
  std::string longApp = std::string("Select soft from Soft_manager where app = '") + std::string(65, 'a') +
                        "' AND version = '2.1.7' AND platform = 1";
  // The app name is 65 letters 'a' and the rest of the statement equals an accepted one, so
  // nothing but the length of the name can cause this refusal.
  EXPECT_FALSE(RecogniseSoft(longApp).ok);
}

// A vote adds exactly one to one counter of one row. Hence +2, -1, two assignments at once, or a
// column that differs on the two sides of the '=' are all refused, as in "good = bad+1". The
// column also has to be a votable one: players and report are not, while good, bad and reports
// are.
TEST(HttpStatement, VoteShapes) {
  struct Case {
    const char* text;
    bool ok;
    // Any 32-bit id is accepted, also 0 and negative ones, since the recogniser judges the text
    // and not whether such a row exists. Ids with a second spelling are refused: -0 and +5 do not
    // pass.
    int id;
    VoteCounter counter;
  };
  // Short names keep each row of the table on one line. In refused rows the counter is filler,
  // like the id 0 beside it.
  constexpr auto G = VoteCounter::Good, B = VoteCounter::Bad, R = VoteCounter::Report;
  const Case cases[] = {
      {"UPDATE Corvane SET good = good+1 WHERE id=57", true, 57, G},
      {"UPDATE Corvane SET bad = bad+1 WHERE id=57", true, 57, B},
      {"UPDATE Corvane SET bad = bad+1 WHERE id=-1", true, -1, B},
      {"update corvane set GOOD=good + 1 where ID = 0", true, 0, G},
      {"UPDATE Corvane SET good = good+1 WHERE id=-2147483648", true, INT32_MIN, G},
      {"UPDATE Corvane SET good = good+1 WHERE id=2147483648", false, 0, G},
      {"UPDATE Corvane SET good = good+1 WHERE id=-0", false, 0, G},
      {"UPDATE Corvane SET good = good+1 WHERE id=+5", false, 0, G},
      {"UPDATE Corvane SET good = good+2 WHERE id=57", false, 0, G},
      {"UPDATE Corvane SET good = good+1000 WHERE id=57", false, 0, G},
      {"UPDATE Corvane SET good = bad+1 WHERE id=57", false, 0, G},
      {"UPDATE Corvane SET bad = good+1 WHERE id=57", false, 0, G},
      {"UPDATE Corvane SET players = players+1 WHERE id=57", false, 0, G},
      {"UPDATE Corvane SET good = good-1 WHERE id=57", false, 0, G},
      {"UPDATE Corvane SET good = good+1 WHERE id=57 OR 1=1", false, 0, G},
      {"UPDATE Corvane SET good = good+1 WHERE id=57; DELETE FROM Corvane", false, 0, G},
      {"UPDATE Corvane SET good = good+1 WHERE id=57--", false, 0, G},
      {"UPDATE Corvane SET good = good+1 WHERE id=5-7", false, 0, G},
      {"UPDATE Corvane SET good = good+1 WHERE id='57'", false, 0, G},
      {"UPDATE Corvane SET good = good+1, bad = bad+1 WHERE id=57", false, 0, G},
      {"UPDATE Corvane SET good = good+1 WHERE id=", false, 0, G},
      {"UPDATE Corvane SET good = good+1", false, 0, G},
      {"UPDATE Soft_manager SET good = good+1 WHERE id=57", false, 0, G},
      {"UPDATE Corvane SET reports = reports+1 WHERE id=57", true, 57, R},
      {"update corvane set REPORTS=reports + 1 where ID = -1", true, -1, R},
      {"UPDATE Corvane SET reports = reports+2 WHERE id=57", false, 0, R},
      {"UPDATE Corvane SET reports = good+1 WHERE id=57", false, 0, R},
      {"UPDATE Corvane SET good = reports+1 WHERE id=57", false, 0, R},
      {"UPDATE Corvane SET reports = reports+1 WHERE id=57 OR 1=1", false, 0, R},
      {"UPDATE Corvane SET reports = reports+1, good = good+1 WHERE id=57", false, 0, R},
      {"UPDATE Corvane SET report = report+1 WHERE id=57", false, 0, R},
  };
  for (const auto& c : cases) {
    auto r = RecogniseVote(c.text);
    EXPECT_EQ(r.ok, c.ok) << c.text << " -> " << r.error;
    // The id and the counter of a refused row are filler, so they must not be compared.
    if (r.ok && c.ok) {
      EXPECT_EQ(r.value.id, c.id) << c.text;
      EXPECT_EQ(r.value.counter, c.counter) << c.text;
    }
  }
}

// Each recogniser gets valid statements of the two other kinds, so a text can match at most one of
// the three here. The padded feed at the end would be a valid statement but for its 2000 trailing
// spaces, which makes its length the reason for the refusal.
TEST(HttpStatement, EachRecogniserRefusesTheOtherShapes) {
  const char* vote = "UPDATE Corvane SET good = good+1 WHERE id=57";
  EXPECT_FALSE(RecogniseFeed(kSoft).ok);
  EXPECT_FALSE(RecogniseFeed(vote).ok);
  EXPECT_FALSE(RecogniseSoft(kFeed).ok);
  EXPECT_FALSE(RecogniseSoft(vote).ok);
  EXPECT_FALSE(RecogniseVote(kFeed).ok);
  EXPECT_FALSE(RecogniseVote(kSoft).ok);
  // A huge statement is refused before any matching work.
  EXPECT_FALSE(RecogniseFeed(std::string(kFeed) + std::string(2000, ' ')).ok);
}

// '+' becomes a space before or apart from the percent step, never after it: "a+b%20c" gives "a b
// c", but "a%2Bb" must give "a+b". Bytes are checked as UTF-8 after decoding, which is why %C3
// alone is refused although the escape itself is well formed.
TEST(HttpForm, Decoding) {
  struct Case {
    const char* body;
    bool ok;
    // Null in refused rows, where it is not read. Empty text is a real expectation: both "query="
    // and a bare "query" give a field with an empty value.
    const char* query;  // expected "query" value when ok
  };
  // Empty pairs refuse the whole body, whether in the middle as in "query=1&&rownbr=5" or at the
  // end as in "query=1&". A percent sign needs two hex digits after it, so "%%41" fails at its
  // first '%' and is not read as a literal percent sign.
  const Case cases[] = {
      {"query=a+b%20c&rownbr=5", true, "a b c"},
      {"rownbr=5&query=%27en%27", true, "'en'"},
      {"query=%C3%A9t%C3%A9", true, "\xC3\xA9t\xC3\xA9"},
      {"query=100%25", true, "100%"},
      {"query=a%2Bb", true, "a+b"},
      {"query=", true, ""},
      {"query", true, ""},
      {"query=%", false, nullptr},
      {"query=%4", false, nullptr},
      {"query=%G1", false, nullptr},
      {"query=%%41", false, nullptr},
      {"query=%00", false, nullptr},           // NUL
      {"query=%C3", false, nullptr},           // truncated UTF-8
      {"query=%C0%AF", false, nullptr},        // overlong '/'
      {"query=%ED%A0%80", false, nullptr},     // surrogate
      {"query=%F4%90%80%80", false, nullptr},  // above U+10FFFF
      {"query=%FF", false, nullptr},
      {"query=1&query=2", false, nullptr},  // which one would count?
      {"query=1&&rownbr=5", false, nullptr},
      {"query=1&", false, nullptr},
      {"=1", false, nullptr},
      {"", false, nullptr},
  };
  for (const auto& c : cases) {
    auto r = DecodeForm(c.body);
    EXPECT_EQ(r.ok, c.ok) << c.body << " -> " << r.error;
    if (r.ok && c.ok) {
      // Find gives a pointer to the value, and the next check dereferences it. ASSERT ends the
      // test here when the field is missing, where EXPECT would go on to read through null.
      ASSERT_NE(r.Find("query"), nullptr) << c.body;
      EXPECT_EQ(*r.Find("query"), c.query) << c.body;
    }
  }
  std::string many;
  // With the query below this makes 41 fields, f0 to f39 and query, each well formed and with a
  // name of its own. The number of fields is then the only ground for refusing the body.
  for (int i = 0; i < 40; ++i) many += "f" + std::to_string(i) + "=1&";
  // This last pair has no '&' behind it, because a trailing '&' is refused for a different reason
  // and would hide a missing limit.
  many += "query=1";
  EXPECT_FALSE(DecodeForm(many).ok);
}

TEST(HttpForm, RoundTripOfTheGameStatementsAsBrowsersEncodeThem) {
  // URLSearchParams encodes spaces as '+', quotes and '<' '=' ',' as escapes.
  auto feed = DecodeForm(
      "query=SELECT+id%2C+colortemp%2C+title%2C+question+FROM+Corvane+WHERE+lang+%3D+%27en%27+AND+category+%3D+3+AND+"
      "players+%3C%3D+4&rownbr=5");
  // Both lookups below dereference the result of Find directly, so the test must stop here if
  // decoding failed.
  ASSERT_TRUE(feed.ok) << feed.error;
  // Compared character by character with kFeed: %2C, %27, %3C and %3D must come back as ',', a
  // quote, '<' and '=', and each '+' as one space.
  EXPECT_EQ(*feed.Find("query"), kFeed);
  // Form values stay text at this level; turning "5" into a number is left to whoever reads the
  // field.
  EXPECT_EQ(*feed.Find("rownbr"), "5");
}

// What the game sends is what the server recognises: the statements of the
// shared wire protocol, and the content statement of every language file.
TEST(HttpStatement, TheGamesOwnStatementsAreRecognised) {
  // The first argument picks the counter: false must come out as Bad and true as Good. Checking
  // both directions catches a swap that a check of ok alone would let through.
  auto vote = RecogniseVote(wire::VoteStatement(false, 77));
  ASSERT_TRUE(vote.ok) << vote.error;
  EXPECT_EQ(vote.value.counter, VoteCounter::Bad);
  EXPECT_EQ(vote.value.id, 77);
  EXPECT_EQ(RecogniseVote(wire::VoteStatement(true, 1)).value.counter, VoteCounter::Good);
  // Reports use the same recogniser as votes and differ in the counter. The id -1 shows that the
  // minus sign survives both building and parsing.
  auto report = RecogniseVote(wire::ReportStatement(-1));
  ASSERT_TRUE(report.ok) << report.error;
  EXPECT_EQ(report.value.counter, VoteCounter::Report);
  EXPECT_EQ(report.value.id, -1);
  auto soft = RecogniseSoft(wire::SoftStatement("Tovalo", "2.1.7", 1));
  ASSERT_TRUE(soft.ok) << soft.error;
  EXPECT_EQ(soft.value.version, "2.1.7");
  // The arguments are language, category and player limit. Category 4 and limit 6 differ, so
  // exchanging them would show up in maxPlayers.
  auto feed = RecogniseFeed(wire::FeedStatement("de", 4, 6));
  ASSERT_TRUE(feed.ok) << feed.error;
  EXPECT_EQ(feed.value.lang, "de");
  EXPECT_EQ(feed.value.maxPlayers, 6);

  // Counts the files whose statement was really tested, for the check after the loop.
  int languages = 0;
  for (const auto& f : std::filesystem::directory_iterator(std::filesystem::path(TOVALO_SOURCE_DIR) / "i18n")) {
    if (f.path().extension() != ".json") continue;
    std::ifstream in(f.path());
    // The last argument turns exceptions off: broken JSON gives a discarded value, which is not an
    // object and is skipped by the next line.
    auto terms = nlohmann::json::parse(in, nullptr, false);
    // A file without this term has no content statement to check, so it is passed over and not
    // counted.
    if (!terms.is_object() || !terms.contains("QUERYSELECT")) continue;
    std::string text = terms["QUERYSELECT"].get<std::string>();
    // 6 is the length of "%mode%". A statement without that placeholder makes find return npos,
    // and replace then throws, which fails the test.
    text.replace(text.find("%mode%"), 6, "3");
    // The stored statement stops right before the player number, so the number is appended: with
    // "3" put in above and "5" here the text becomes complete.
    auto q = RecogniseFeed(text + "5");
    EXPECT_TRUE(q.ok) << f.path() << ": " << q.error;
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the shared head.
    EXPECT_EQ(text.rfind(std::string(wire::kFeedHead), 0), 0u) << f.path();
    ++languages;
  }
  // Without this the test would pass with nothing checked if the folder held no usable language
  // file.
  EXPECT_GT(languages, 0);
}

}  // namespace
}  // namespace tovalo::server::http
