// The storage contract, run against a real SQLite file and a real PostgreSQL database.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <filesystem>
#include <thread>
#include <vector>

#include "store/Content.h"
#include "store/Schema.h"
#include "store_support.h"

namespace tovalo::server {
namespace {

using testing::MakeTestDb;
using testing::Open;
using testing::Row;
using testing::TestDb;

// Each test runs once per engine, with the engine's name as its parameter and a database of its
// own. Stores are opened by the tests, so one test can open several on the same database or close
// and reopen it.
class StoreEngine : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_ = MakeTestDb(GetParam());
    TOVALO_REQUIRE_DB(db_);
  }

  // With seeding off a new database has tables but no cards, which lets a test count exactly what
  // it imported.
  static StoreOptions Unseeded() {
    StoreOptions o;
    o.seed = false;
    return o;
  }

  // Ids are given out by the database, so tests look them up by title. The first match wins, which
  // means titles must differ within a test. A missing title is recorded as a failure and gives 0,
  // an id that the vote test shows to be unknown.
  std::int64_t IdOf(Store& s, const std::string& title) {
    auto rows = s.Export(std::nullopt, std::nullopt);
    EXPECT_TRUE(rows) << rows.error;
    for (const auto& r : rows.value)
      if (r.title == title) return r.id;
    ADD_FAILURE() << "no row titled " << title;
    return 0;
  }

  std::unique_ptr<TestDb> db_;
};

TEST_P(StoreEngine, NewDatabaseIsMigratedAndSeededOnlyOnFirstOpen) {
  std::vector<ChallengeRow> seed;
  std::string error;
  // Loaded separately so that the row count in the database can be compared with the files and not
  // with a fixed number.
  ASSERT_TRUE(content::LoadSeed(content::DefaultSeedDir(), &seed, &error)) << error;
  ASSERT_FALSE(seed.empty());
  {
    auto s = Open(*db_);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->SchemaVersion().value, schema::LatestVersion());
    EXPECT_EQ(db_->Query("SELECT COUNT(*) FROM Corvane"), std::to_string(seed.size()));
    // The limit of 99 players is meant to leave no card out because of its player count.
    auto feed = s->FeedJson("en", 0, 99);
    ASSERT_TRUE(feed) << feed.error;
    // 35 is the least that the seed rules allow: 30 normal cards plus 5 duels for one language and
    // category.
    EXPECT_GE(nlohmann::json::parse(feed.value).size(), 35u);
  }
  // The first store is closed by now. Emptying the table tells "new database" apart from "no
  // cards": a seed step that looked only for an empty table would fill it again below.
  db_->Query("DELETE FROM Corvane");
  {
    auto s = Open(*db_);
    ASSERT_TRUE(s);
    EXPECT_EQ(db_->Query("SELECT COUNT(*) FROM Corvane"), "0") << "seeded again on a later open";
    // One row is kept per migration step, so opening again must not record any step a second time.
    EXPECT_EQ(db_->Query("SELECT COUNT(*) FROM schema_version"), std::to_string(schema::LatestVersion()));
    EXPECT_EQ(s->FeedJson("en", 0, 99).value, "[]");
  }
}

TEST_P(StoreEngine, InstancesStartingTogetherMigrateAndSeedOnce) {
  std::vector<ChallengeRow> seed;
  std::string error;
  ASSERT_TRUE(content::LoadSeed(content::DefaultSeedDir(), &seed, &error)) << error;
  constexpr int kInstances = 6;
  // Both vectors have their full size before the threads start. Each thread writes only its own
  // slot, so no lock is needed and nothing is moved in memory.
  std::vector<std::unique_ptr<Store>> stores(kInstances);
  std::vector<std::string> errors(kInstances);
  std::vector<std::thread> threads;
  for (int i = 0; i < kInstances; ++i)
    threads.emplace_back([&, i] { stores[i] = OpenStore(db_->Location(), {}, &errors[i]); });
  // The slots may be read only after all threads have ended.
  for (auto& t : threads) t.join();
  for (int i = 0; i < kInstances; ++i) EXPECT_TRUE(stores[i]) << errors[i];
  // Every opening succeeded, yet the counts must be those of a single run. An instance that
  // migrated or seeded a second time would show up as extra rows or as an error above.
  EXPECT_EQ(db_->Query("SELECT COUNT(*) FROM schema_version"), std::to_string(schema::LatestVersion()));
  EXPECT_EQ(db_->Query("SELECT COUNT(*) FROM Corvane"), std::to_string(seed.size()));
}

TEST_P(StoreEngine, ExistingDatabaseIsUpgradedKeepingItsRows) {
  // A database left at step 1 by an older server, with a voted challenge.
  const auto& step1 = schema::Migrations().front();
  // Builds the old state by hand: the version table, the first step in the SQL of the engine under
  // test, the record that step 1 ran, and one card with 7 likes and 3 dislikes.
  db_->Query(
      std::string(schema::kSchemaVersionTable) + ";" + (db_->IsPostgres() ? step1.postgres : step1.sqlite) +
      ";INSERT INTO schema_version (version, applied_at) VALUES (1, 'then');"
      "INSERT INTO Corvane (lang, category, title, question, good, bad) VALUES ('en', 2, 'Old', 'Old card', 7, 3)");
  // Opened with default options, as a real server would be, so it is the existing database and not
  // an option that keeps the seed out.
  auto s = Open(*db_);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->SchemaVersion().value, schema::LatestVersion());
  EXPECT_EQ(db_->Query("SELECT COUNT(*) FROM Corvane"), "1") << "an existing database is not seeded";
  auto stats = s->Stats();
  ASSERT_TRUE(stats);
  ASSERT_EQ(stats.value.size(), 1u);
  // The upgrade must carry the vote counts over; 7 and 3 differ, so swapped columns would be
  // noticed.
  EXPECT_EQ(stats.value[0].good, 7);
  EXPECT_EQ(stats.value[0].bad, 3);
  // The content counter of step 2 works: an import is seen by the feed.
  ASSERT_TRUE(s->Import({Row("en", 2, "New", "New card")}));
  // The two cards are the old one and the imported one. The old row was written without a player
  // count, so it also relies on the column's default being within the limit of 2.
  EXPECT_EQ(nlohmann::json::parse(s->FeedJson("en", 2, 2).value).size(), 2u);
}

TEST_P(StoreEngine, RefusesDatabaseFromNewerProgram) {
  // The store made here is destroyed at the end of the statement. It leaves behind a database with
  // the complete schema and no open store.
  ASSERT_TRUE(Open(*db_, Unseeded()));
  // One step beyond the latest known version is enough to make the database count as newer.
  db_->Query("INSERT INTO schema_version (version, applied_at) VALUES (" + std::to_string(schema::LatestVersion() + 1) +
             ", 'future')");
  std::string error;
  // Opening must fail without a store and with a reason, since this program cannot know what a
  // later step changed.
  EXPECT_EQ(OpenStore(db_->Location(), Unseeded(), &error), nullptr);
  EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

TEST_P(StoreEngine, FeedFiltersOrdersAndEscapes) {
  auto s = Open(*db_, Unseeded());
  ASSERT_TRUE(s);
  // Holds what JSON must escape, namely quotes, a backslash, a line break, a tab and a control
  // character, next to accented text, an emoji and HTML tags that have to pass unchanged.
  const std::string tricky = "Say \"hi\" \\ to {Player1}\n\tthen\x01 \xC3\xA9 \xF0\x9F\x8D\xBB <b>bold</b>";
  ASSERT_TRUE(s->Import({
      Row("en", 1, "B", "needs four", 4, 3),
      Row("en", 1, "A", tricky, 2, 1),
      Row("en", 2, "C", "other category"),
      Row("fr", 1, "D", "autre langue"),
      Row("en", 1, "E", "needs two", 2, 4),
  }));
  // A query and the titles it should find, in the order the rows were imported.
  struct Case {
    std::string lang;
    int category, maxPlayers;
    std::vector<std::string> titles;  // in id order
  };
  // The limit keeps cards that need no more than that many players: with 3 the card for four is
  // left out, with 4 it returns at the front because it was imported first. Language is matched
  // exactly, so "EN" finds nothing, and a value with quotes and OR in it is just a language that
  // no row has.
  const std::vector<Case> cases = {
      {"en", 1, 3, {"A", "E"}}, {"en", 1, 4, {"B", "A", "E"}}, {"en", 1, 1, {}},
      {"en", 2, 9, {"C"}},      {"fr", 1, 9, {"D"}},           {"de", 1, 9, {}},
      {"EN", 1, 9, {}},         {"en' OR '1'='1", 1, 9, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang + " " + std::to_string(c.category) + " " + std::to_string(c.maxPlayers));
    auto feed = s->FeedJson(c.lang, c.category, c.maxPlayers);
    ASSERT_TRUE(feed) << feed.error;
    auto j = nlohmann::json::parse(feed.value);
    ASSERT_TRUE(j.is_array());
    std::vector<std::string> titles;
    // Starting from 0 makes the check below demand positive ids as well as strictly rising ones.
    std::int64_t lastId = 0;
    for (const auto& o : j) {
      // A card in the feed has exactly four fields, id, colortemp, title and question. Votes and
      // reports must not leak into it.
      EXPECT_EQ(o.size(), 4u) << o.dump();
      EXPECT_GT(o["id"].get<std::int64_t>(), lastId);
      lastId = o["id"];
      titles.push_back(o["title"]);
    }
    EXPECT_EQ(titles, c.titles);
  }
  auto feed = s->FeedJson("en", 1, 2).value;
  auto j = nlohmann::json::parse(feed);
  // With a limit of 2 the feed is A and then E, so index 0 is the tricky text with colour 1 and
  // index 1 has colour 4.
  EXPECT_EQ(j[0]["question"], tricky);
  EXPECT_EQ(j[0]["colortemp"], 1);
  EXPECT_EQ(j[1]["colortemp"], 4);
  // Looks at the raw answer, because parsing would turn the escape back into the byte and hide the
  // difference.
  EXPECT_NE(feed.find("\\u0001"), std::string::npos) << "control characters are escaped";
  EXPECT_NE(feed.find("\xC3\xA9"), std::string::npos) << "UTF-8 is kept as it is";
}

TEST_P(StoreEngine, ImportTwiceChangesNothingAndUpdatesReachTheFeed) {
  auto s = Open(*db_, Unseeded());
  ASSERT_TRUE(s);
  std::vector<ChallengeRow> rows = {Row("en", 0, "One", "q1"), Row("en", 0, "Two", "q2", 3, 2)};
  auto first = s->Import(rows);
  ASSERT_TRUE(first) << first.error;
  // Import returns the number of rows it added.
  EXPECT_EQ(first.value, 2);
  // Asking once puts the answer into the store's cache, which the colour change further down must
  // get past.
  auto feedBefore = s->FeedJson("en", 0, 9).value;  // now cached
  auto exportBefore = content::ExportJson(s->Export(std::nullopt, std::nullopt).value);
  auto versionBefore = db_->Query("SELECT version FROM content_version");

  auto second = s->Import(rows);
  ASSERT_TRUE(second) << second.error;
  EXPECT_EQ(second.value, 0);
  EXPECT_EQ(content::ExportJson(s->Export(std::nullopt, std::nullopt).value), exportBefore);
  // The counter tells other instances that content changed. Repeating an import without a change
  // must leave it alone, or caches would be dropped for nothing.
  EXPECT_EQ(db_->Query("SELECT version FROM content_version"), versionBefore);

  // Same key, new colour: no row added, but the cached feed must not stay stale.
  rows[1].colortemp = 4;
  // The result is 0 although a row changed, since an update adds no row. Zero therefore does not
  // mean that the feed is unchanged.
  EXPECT_EQ(s->Import(rows).value, 0);
  auto feedAfter = s->FeedJson("en", 0, 9).value;
  EXPECT_NE(feedAfter, feedBefore);
  EXPECT_EQ(nlohmann::json::parse(feedAfter)[1]["colortemp"], 4);

  // A bad row refuses the whole import.
  auto bad = s->Import({Row("en", 0, "Three", "q3"), Row("en", 7, "Bad", "bad category")});
  EXPECT_EQ(bad.status, StoreStatus::Error);
  // "Three" was valid and came first, yet it is not stored: still the two rows from before.
  EXPECT_EQ(db_->Query("SELECT COUNT(*) FROM Corvane"), "2");
}

TEST_P(StoreEngine, CachedAnswersSeeChangesFromAnotherInstance) {
  auto a = Open(*db_, Unseeded());
  auto b = Open(*db_, Unseeded());
  ASSERT_TRUE(a && b);
  // Asked before the change so that instance a holds an empty feed in its cache. The next line
  // does the same for the soft answer.
  ASSERT_EQ(a->FeedJson("en", 4, 2).value, "[]");
  ASSERT_TRUE(a->IsSoft("Tovalo", "3.0.0", 1).value);  // unknown: soft
  // The changes go through b, so a is not told directly and has to notice them in the database.
  ASSERT_TRUE(b->Import({Row("en", 4, "Late", "added elsewhere")}));
  ASSERT_TRUE(b->SetSoft({"Tovalo", "3.0.0", 1, false}));
  bool feedSeen = false, softSeen = false;
  // Other instances may lag for a while, so this polls up to 60 times with 100 ms between tries
  // and stops as soon as both changes are visible.
  for (int i = 0; i < 60 && !(feedSeen && softSeen); ++i) {  // at most 6 s
    feedSeen = a->FeedJson("en", 4, 2).value != "[]";
    softSeen = !a->IsSoft("Tovalo", "3.0.0", 1).value;
    if (!(feedSeen && softSeen)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(feedSeen) << "the other instance's feed stayed stale";
  EXPECT_TRUE(softSeen) << "the other instance's soft answer stayed stale";
}

TEST_P(StoreEngine, SoftLookup) {
  // Both rounds use the same database, so the second starts with the decisions of the first. That
  // works because setting the same key again replaces the old decision.
  for (bool unknownSoft : {true, false}) {
    SCOPED_TRACE(unknownSoft ? "unknown versions soft" : "unknown versions normal");
    StoreOptions o = Unseeded();
    // Decides the answer for versions without a stored decision; stored ones must not be affected
    // by it.
    o.softWhenUnknown = unknownSoft;
    auto s = Open(*db_, o);
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->SetSoft({"Tovalo", "2.1.7", 1, true}));
    ASSERT_TRUE(s->SetSoft({"Tovalo", "2.1.7", 1, false}));  // second decision wins
    ASSERT_TRUE(s->SetSoft({"Tovalo", "2.1.8", 1, true}));
    struct Case {
      const char* app;
      const char* version;
      int platform;
      bool soft;
    };
    // The lookup needs an exact match of all three parts. Another platform, a lower-case app name
    // or a space after the version is an unknown version and gets the default.
    const Case cases[] = {
        {"Tovalo", "2.1.7", 1, false},       {"Tovalo", "2.1.8", 1, true},        {"Tovalo", "2.1.9", 1, unknownSoft},
        {"Tovalo", "2.1.7", 2, unknownSoft}, {"tovalo", "2.1.7", 1, unknownSoft}, {"Tovalo", "2.1.7 ", 1, unknownSoft},
        {"Tovalo", "", 1, unknownSoft},
    };
    for (const auto& c : cases) {
      auto r = s->IsSoft(c.app, c.version, c.platform);
      ASSERT_TRUE(r) << r.error;
      EXPECT_EQ(r.value, c.soft) << c.app << " '" << c.version << "' " << c.platform;
    }
    // A decision made after lookups replaces the remembered answer at once.
    ASSERT_TRUE(s->SetSoft({"Tovalo", "2.1.7", 1, true}));
    // The lookups above have filled the cache, so a stale answer would still say false here.
    EXPECT_TRUE(s->IsSoft("Tovalo", "2.1.7", 1).value);
    ASSERT_TRUE(s->SetSoft({"Tovalo", "2.1.7", 1, false}));
    EXPECT_FALSE(s->IsSoft("Tovalo", "2.1.7", 1).value);
    auto list = s->ListSoft();
    ASSERT_TRUE(list);
    // Several decisions were made for 2.1.7 and one for 2.1.8, but each key has one row.
    ASSERT_EQ(list.value.size(), 2u);
    // Of the two rows only 2.1.7 is not soft, so this also fixes the order of the list.
    EXPECT_FALSE(list.value[0].soft);
  }
}

TEST_P(StoreEngine, VotesCountAndUnknownIdsAreNotFound) {
  auto s = Open(*db_, Unseeded());
  ASSERT_TRUE(s);
  // Three cards with different outcomes; "Meh" gets no votes and belongs in the middle of the
  // ranking.
  ASSERT_TRUE(s->Import({Row("en", 0, "Liked", "a"), Row("en", 0, "Hated", "b"), Row("en", 0, "Meh", "c")}));
  auto liked = IdOf(*s, "Liked"), hated = IdOf(*s, "Hated");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s->Vote(liked, VoteKind::Good).status, StoreStatus::Ok);
  EXPECT_EQ(s->Vote(liked, VoteKind::Bad).status, StoreStatus::Ok);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(s->Vote(hated, VoteKind::Bad).status, StoreStatus::Ok);
  // Covers a negative id, zero, an id beyond the imported rows and the largest 64-bit value. All
  // must be reported as NotFound, which is different from a database Error.
  for (std::int64_t id : {std::int64_t{-1}, std::int64_t{0}, hated + 1000, std::int64_t{INT64_MAX}}) {
    EXPECT_EQ(s->Vote(id, VoteKind::Good).status, StoreStatus::NotFound) << id;
  }
  auto stats = s->Stats();
  ASSERT_TRUE(stats);
  ASSERT_EQ(stats.value.size(), 3u);
  // Least liked first: -2, then 0, then +2.
  EXPECT_EQ(stats.value[0].title, "Hated");
  EXPECT_EQ(stats.value[0].bad, 2);
  EXPECT_EQ(stats.value[1].title, "Meh");
  EXPECT_EQ(stats.value[2].title, "Liked");
  EXPECT_EQ(stats.value[2].good, 3);
  EXPECT_EQ(stats.value[2].bad, 1);
  // Votes leave the feed alone.
  EXPECT_EQ(nlohmann::json::parse(s->FeedJson("en", 0, 2).value)[0].size(), 4u);
}

// Titles of the feed a store answers now.
std::vector<std::string> FeedTitles(Store& s) {
  // Fixed to English, category 0 and two players, so cards a test wants to see here must fit that.
  auto feed = s.FeedJson("en", 0, 2);
  EXPECT_TRUE(feed) << feed.error;
  std::vector<std::string> out;
  for (const auto& c : nlohmann::json::parse(feed.value)) out.push_back(c["title"]);
  return out;
}

TEST_P(StoreEngine, ReportsAndADislikedShareTakeAChallengeOutOfEveryFeed) {
  StoreOptions o = Unseeded();
  // The share must be above 50 percent, not equal to it, and it is ignored below 4 votes. The
  // cards below each sit on one side of one of these limits.
  o.prune = {2, 50, 4};  // 2 reports; more than half dislikes among 4 votes or more
  auto s = Open(*db_, o);
  auto other = Open(*db_, o);  // a second instance on the same database
  ASSERT_TRUE(s && other);
  ASSERT_TRUE(s->Import({Row("en", 0, "Reported", "a"), Row("en", 0, "Disliked", "b"), Row("en", 0, "Few votes", "c"),
                         Row("en", 0, "Even", "d")}));
  const std::vector<std::string> all = {"Reported", "Disliked", "Few votes", "Even"};
  ASSERT_EQ(FeedTitles(*s), all);
  ASSERT_EQ(FeedTitles(*other), all);  // both caches filled

  const auto reported = IdOf(*s, "Reported"), disliked = IdOf(*s, "Disliked"), few = IdOf(*s, "Few votes"),
             even = IdOf(*s, "Even");
  // The first of two reports; the feed is checked between them to pin the limit at exactly 2.
  ASSERT_EQ(s->Vote(reported, VoteKind::Report).status, StoreStatus::Ok);
  EXPECT_EQ(FeedTitles(*s), all) << "one report is below the limit";
  ASSERT_EQ(s->Vote(reported, VoteKind::Report).status, StoreStatus::Ok);
  // "Even" ends with 2 of 4 votes against it, which is 50 percent and stays. "Few votes" gets 3 of
  // 3 against it, but 3 votes are below the minimum of 4.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(s->Vote(even, VoteKind::Good).status, StoreStatus::Ok);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(s->Vote(even, VoteKind::Bad).status, StoreStatus::Ok);  // 50 %: not more
  for (int i = 0; i < 3; ++i) ASSERT_EQ(s->Vote(few, VoteKind::Bad).status, StoreStatus::Ok);   // 3 votes: too few
  ASSERT_EQ(s->Vote(disliked, VoteKind::Good).status, StoreStatus::Ok);
  // The vote that tips the card, 3 dislikes out of 4, goes through the other instance. Store s
  // must then learn of it from the database.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(other->Vote(disliked, VoteKind::Bad).status, StoreStatus::Ok);  // 75 %
  EXPECT_EQ(s->Vote(reported + 1000, VoteKind::Report).status, StoreStatus::NotFound);

  // The instance that took the vote drops the card at once; the other learns of
  // it through the content counter, within its usual look.
  const std::vector<std::string> kept = {"Few votes", "Even"};
  // No waiting here: this instance took the deciding vote. Its fresh answer also lacks the card
  // that s took out.
  EXPECT_EQ(FeedTitles(*other), kept);
  std::vector<std::string> seen;
  // Up to 40 tries 100 ms apart give s about 4 seconds to see the change.
  for (int i = 0; i < 40 && seen != kept; ++i) {
    seen = FeedTitles(*s);
    if (seen != kept) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(seen, kept);

  auto stats = s->Stats();
  ASSERT_TRUE(stats);
  // Reports are counted apart from likes and dislikes, so the disliked cards must still show 0.
  for (const auto& r : stats.value) EXPECT_EQ(r.reports, r.title == "Reported" ? 2 : 0) << r.title;
}

TEST_P(StoreEngine, ReplaceSwapsOneCategorysCardsAndLeavesTheRestAndTheVotesOfWhatStays) {
  auto s = Open(*db_, Unseeded());
  ASSERT_TRUE(s);
  // "Old" and "Also old" share language and category with the rows passed to Replace below. The
  // last two cards differ in one of them each and must be left alone.
  ASSERT_TRUE(s->Import({Row("en", 0, "Old", "a"), Row("en", 0, "Kept", "b"), Row("en", 0, "Also old", "c"),
                         Row("en", 1, "Other category", "d"), Row("fr", 0, "Other language", "e")}));
  const auto kept = IdOf(*s, "Kept");
  // This like tells later whether "Kept" stayed in place or was deleted and inserted anew with a
  // count of 0.
  ASSERT_EQ(s->Vote(kept, VoteKind::Good).status, StoreStatus::Ok);
  ASSERT_EQ(FeedTitles(*s).size(), 3u);  // cached before the change

  // The rows passed in become the complete content of English category 0. "Kept" is matched, "New"
  // is added, and the two old cards, not being listed, are removed: 1 added, 2 removed.
  auto r = s->Replace({Row("en", 0, "Kept", "b"), Row("en", 0, "New", "f")});
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.value.added, 1);
  EXPECT_EQ(r.value.removed, 2);
  EXPECT_EQ(FeedTitles(*s), (std::vector<std::string>{"Kept", "New"}));
  std::map<std::string, std::int64_t> likes;
  for (const auto& row : s->Export(std::nullopt, std::nullopt).value) likes[row.title] = row.good;
  // One comparison covers three rules: the like survived, the old cards are gone, and the other
  // category and language still have theirs.
  EXPECT_EQ(likes, (std::map<std::string, std::int64_t>{
                       {"Kept", 1}, {"New", 0}, {"Other category", 0}, {"Other language", 0}}));

  // Repeating the same call finds nothing to add or remove.
  auto again = s->Replace({Row("en", 0, "Kept", "b"), Row("en", 0, "New", "f")});
  ASSERT_TRUE(again) << again.error;
  EXPECT_EQ(again.value.added, 0);
  EXPECT_EQ(again.value.removed, 0);
  // A refused row changes nothing at all.
  ChallengeRow bad = Row("en", 0, "Bad", "x");
  // Colours run from 0 to 4, so this row must be refused before any card is removed.
  bad.colortemp = 99;
  EXPECT_FALSE(s->Replace({bad}));
  EXPECT_EQ(FeedTitles(*s), (std::vector<std::string>{"Kept", "New"}));
}

TEST_P(StoreEngine, ConcurrentVotesAreAllCountedExactly) {
  auto s = Open(*db_, Unseeded());
  auto other = Open(*db_, Unseeded());  // a second server on the same database
  ASSERT_TRUE(s && other);
  ASSERT_TRUE(s->Import({Row("en", 0, "X", "x"), Row("en", 0, "Y", "y")}));
  // -5 is an id that no row has, so a third of the votes must come back as NotFound while the
  // others are being counted.
  const std::int64_t ids[] = {IdOf(*s, "X"), IdOf(*s, "Y"), -5};
  constexpr int kThreads = 32, kPerThread = 150;
  // The first index is the card, the second is 0 for likes and 1 for dislikes. Atomics are needed
  // because all threads add to them.
  std::atomic<long> ok[2][2] = {}, notFound{0}, errors{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Spreads the calls over the three ids and keeps threads out of step: thread 0 starts with
        // X, thread 1 with Y, thread 2 with the unknown id.
        int which = (t + i) % 3;
        VoteKind kind = (i % 4 == 0) ? VoteKind::Bad : VoteKind::Good;
        // Odd threads use the second store, so votes compete both inside one instance and between
        // two.
        auto r = (t % 2 ? other : s)->Vote(ids[which], kind);
        // An Ok for the unknown id, or a NotFound for a real one, falls through to errors and
        // fails the test.
        if (r.status == StoreStatus::Ok && which < 2)
          ++ok[which][kind == VoteKind::Good ? 0 : 1];
        else if (r.status == StoreStatus::NotFound && which == 2)
          ++notFound;
        else
          ++errors;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(errors.load(), 0);
  EXPECT_GT(notFound.load(), 0);
  for (int k = 0; k < 2; ++k) {
    auto id = std::to_string(ids[k]);
    // The column must equal the number of votes answered Ok. A lower value means lost updates, a
    // higher one means votes counted but reported as failed.
    EXPECT_EQ(db_->Query("SELECT good FROM Corvane WHERE id = " + id), std::to_string(ok[k][0].load()));
    EXPECT_EQ(db_->Query("SELECT bad FROM Corvane WHERE id = " + id), std::to_string(ok[k][1].load()));
  }
  // 32 threads with 150 votes each make 4800, so each call must have ended in one of these five
  // counters.
  EXPECT_EQ(ok[0][0] + ok[0][1] + ok[1][0] + ok[1][1] + notFound, long{kThreads * kPerThread});
  EXPECT_EQ(s->IntegrityCheck().value, "ok");
}

TEST_P(StoreEngine, DatabaseFailureIsAnErrorNeverOk) {
  auto s = Open(*db_, Unseeded());
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->Import({Row("en", 0, "X", "x")}));
  // Looked up while the database still works, because the lookup itself reads from the store.
  auto id = IdOf(*s, "X");
  ASSERT_EQ(s->Vote(id, VoteKind::Good).status, StoreStatus::Ok);
  if (db_->IsPostgres()) {
    // Every server process of this store is killed, as in a database restart.
    db_->Query(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
        " WHERE datname = current_database() AND pid <> pg_backend_pid()");
    // The vote that meets the broken connection has to be reported as an error, not passed off as
    // counted.
    auto r = s->Vote(id, VoteKind::Good);
    EXPECT_EQ(r.status, StoreStatus::Error);
    EXPECT_FALSE(r.error.empty());
    // The broken connection was dropped; the next call reconnects.
    EXPECT_EQ(s->Vote(id, VoteKind::Good).status, StoreStatus::Ok);
    // One vote from before the cut and one after reconnecting make 2, so the failed vote was not
    // counted.
    EXPECT_EQ(db_->Query("SELECT good FROM Corvane WHERE id = " + std::to_string(id)), "2");
  } else {
    // The file vanishes under a running server.
    std::filesystem::remove(db_->Location());
    // On POSIX an open handle still reaches a removed file, so a write could appear to work while
    // its data is lost. The store has to notice and answer with an error.
    auto r = s->Vote(id, VoteKind::Good);
    EXPECT_EQ(r.status, StoreStatus::Error);
    EXPECT_FALSE(r.error.empty());
    // The other kinds of write must follow the same rule as votes.
    EXPECT_EQ(s->Import({Row("en", 0, "Y", "y")}).status, StoreStatus::Error);
    EXPECT_EQ(s->SetSoft({"Tovalo", "1", 1, true}).status, StoreStatus::Error);
  }
}

// A write that the database refuses halfway keeps none of its rows, and the
// connection it ran on is not left inside its transaction for the next write.
TEST_P(StoreEngine, AWriteRefusedHalfwayIsRolledBackAndTheNextOneWorks) {
  auto s = Open(*db_, Unseeded());
  ASSERT_TRUE(s);
  ASSERT_TRUE(s->Import({Row("en", 0, "Kept", "k")}));
  // Puts a feed into the cache before the refused write.
  ASSERT_EQ(FeedTitles(*s), std::vector<std::string>{"Kept"});
  // The refusal comes from a trigger inside the database. "Boom" is a well-formed row for the
  // store, so the write fails in mid-transaction and not in the check beforehand. Each engine
  // needs its own trigger syntax.
  if (db_->IsPostgres()) {
    db_->Query(
        "CREATE FUNCTION refuse_boom() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
        " IF NEW.title = 'Boom' THEN RAISE EXCEPTION 'boom refused'; END IF; RETURN NEW; END $$");
    db_->Query("CREATE TRIGGER refuse_boom BEFORE INSERT ON Corvane FOR EACH ROW EXECUTE FUNCTION refuse_boom()");
  } else {
    db_->Query(
        "CREATE TRIGGER refuse_boom BEFORE INSERT ON Corvane WHEN NEW.title = 'Boom'"
        " BEGIN SELECT RAISE(ABORT, 'boom refused'); END");
  }

  auto refused = s->Import({Row("en", 0, "First", "f"), Row("en", 0, "Boom", "b")});
  EXPECT_EQ(refused.status, StoreStatus::Error);
  // The database's own message must reach the caller.
  EXPECT_NE(refused.error.find("boom refused"), std::string::npos) << refused.error;
  // "First" was acceptable by itself, but it went in the same transaction as "Boom", so the count
  // is still 1.
  EXPECT_EQ(db_->Query("SELECT COUNT(*) FROM Corvane"), "1");

  // Two rounds of each kind of write show that the transaction was really ended: a connection left
  // inside it would fail on the next one or lose its rows later.
  for (int round = 0; round < 2; ++round) {
    auto again = s->Import({Row("en", 0, "Next" + std::to_string(round), "n")});
    ASSERT_EQ(again.status, StoreStatus::Ok) << again.error;
    EXPECT_EQ(again.value, 1);
    auto soft = s->SetSoft({"Tovalo", "1." + std::to_string(round), 1, true});
    EXPECT_EQ(soft.status, StoreStatus::Ok) << soft.error;
    EXPECT_EQ(s->Vote(IdOf(*s, "Kept"), VoteKind::Good).status, StoreStatus::Ok);
  }
  // Read through a separate query, so it sees committed rows only: "Kept", "Next0" and "Next1".
  EXPECT_EQ(db_->Query("SELECT COUNT(*) FROM Corvane"), "3");
  EXPECT_EQ(db_->Query("SELECT good FROM Corvane WHERE title = 'Kept'"), "2");
  EXPECT_EQ(FeedTitles(*s), (std::vector<std::string>{"Kept", "Next0", "Next1"}));
}

// The same strings choose the engine in MakeTestDb and, through the lambda, name the test, so a
// run can be limited to one engine with a filter on "sqlite" or "postgres". Such names may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engines, StoreEngine, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tovalo::server
