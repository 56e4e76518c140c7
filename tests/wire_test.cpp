// What the game sends to the content service is what protocol/WireProtocol.h
// makes, field for field, in every language the game ships; and the languages'
// table is the one the game, its date texts and its page read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "deck_support.h"
#include "engine/DateTime.h"
#include "game/content/ContentService.h"
#include "game/core/ShippedLanguages.h"
#include "protocol/WireProtocol.h"

namespace wire = tovalo::wire;
using Fields = std::vector<std::pair<std::string, std::string>>;

namespace {

Fields FieldsOf(const tovalo::fake::Web::Post& post) {
  Fields out;
  for (const auto& f : post.form) out.emplace_back(f.name, f.value);
  return out;
}

// The screen's category number and the service's, as the category screen maps them.
struct CategoryCase {
  int chosen, server;
};

}  // namespace

TEST(WireProtocol, TheFeedPostIsTheProtocolsStatementInEveryLanguage) {
  const CategoryCase categories[] = {{0, 0}, {1, 2}, {2, 3}, {3, 1}, {4, 4}};
  for (const ShippedLanguage& lang : ShippedLanguages::All()) {
    for (const CategoryCase& c : categories) {
      GameHarness g;
      ASSERT_TRUE(g.platform.localization.SetCurrentLanguage(lang.name)) << lang.name;
      g.SetRoster({"Ann", "Bob", "Cy", "Dee"});
      GameData::Category(c.chosen);
      g.Load("Gameplay");
      ASSERT_EQ(g.platform.web.posts().size(), 1u);
      const auto& post = g.platform.web.last();
      EXPECT_EQ(post.url, ContentService::BaseUrl() + wire::kFeedPath);
      // The language's own text, once the game has filled it in, is the statement
      // the protocol writes for the language's code.
      EXPECT_EQ(FieldsOf(post), (Fields{{wire::kQueryField, wire::FeedStatement(lang.code, c.server, 4)},
                                        {wire::kRownbrField, std::to_string(wire::kFeedRownbr)}}))
          << lang.name << ", category " << c.chosen;
    }
  }
}

TEST(WireProtocol, VotesAndReportsAreTheProtocolsStatements) {
  struct Case {
    const char* name;
    std::vector<const char*> taps;
    std::string (*statement)(std::int32_t id);
    bool offline;  // offered on the offline set's cards (id -1) too
  } cases[] = {
      {"like", {"btnlike"}, [](std::int32_t id) { return wire::VoteStatement(true, id); }, true},
      {"dislike", {"btndislike"}, [](std::int32_t id) { return wire::VoteStatement(false, id); }, true},
      {"report", {"btnreport", "btnreportsend"}, wire::ReportStatement, false},
  };
  for (const Case& c : cases) {
    for (const std::string& feed : {Feed(30, 4, 9001), std::string()}) {  // online, then the offline set
      if (feed.empty() && !c.offline) continue;
      StartedGame g(feed);
      g.Advance(0.6);
      const std::int32_t id = g.gm->chalengeCurrent.id;
      for (const char* tap : c.taps) ASSERT_TRUE(g.Click(tap)) << c.name << ": " << tap;
      ASSERT_EQ(g.platform.web.posts().size(), 2u) << c.name;
      const auto& post = g.platform.web.last();
      EXPECT_EQ(post.url, ContentService::VoteBaseUrl() + wire::kVotePath) << c.name;
      EXPECT_EQ(FieldsOf(post), (Fields{{wire::kQueryField, c.statement(id)}})) << c.name << " of " << id;
    }
  }
}

TEST(WireProtocol, TheSoftLookupIsTheProtocolsStatement) {
  GameHarness g;
  g.Load("Player");
  ASSERT_FALSE(g.platform.web.posts().empty());
  const auto& post = g.platform.web.posts().front();
  EXPECT_EQ(post.url, ContentService::BaseUrl() + wire::kSoftPath);
  EXPECT_EQ(FieldsOf(post), (Fields{{wire::kQueryField, wire::SoftStatement(GameData::AppName, GameData::AppVersion,
                                                                            wire::kSoftPlatformNumber)},
                                    {wire::kRownbrField, std::to_string(wire::kSoftRownbr)}}));
  g.platform.web.Succeed(0, std::string(wire::kSoftAnswer));
  g.Frame();
  EXPECT_TRUE(GameData::Soft());
}

TEST(WireProtocol, AFeedTextBecomesTheStatement) {
  struct Case {
    const char* text;
    int category, players;
    const char* statement;
  } cases[] = {
      {"q %mode% ", 3, 5, "q 3 5"},
      {"%mode%-%mode%", 12, 0, "12-120"},  // every marker, none made again from the value
      {"no marker ", 1, 2, "no marker 2"},
      {"%mode", 1, 2, "%mode2"},
  };
  for (const Case& c : cases) EXPECT_EQ(wire::FeedStatementFrom(c.text, c.category, c.players), c.statement) << c.text;
  EXPECT_EQ(wire::FeedStatementFrom(wire::FeedTemplate("sv"), 2, 7), wire::FeedStatement("sv", 2, 7));
}

// The table against what reads it: the localization the game is given, the
// engine's date forms, and the browser's language codes.
TEST(ShippedLanguagesTable, EveryLanguageIsLoadedAndHasADateForm) {
  GameHarness g;
  std::vector<std::string> loaded = g.platform.localization.languages();
  std::vector<std::string> table;
  for (const auto& l : ShippedLanguages::All()) table.emplace_back(l.name);
  std::sort(loaded.begin(), loaded.end());
  std::sort(table.begin(), table.end());
  EXPECT_EQ(loaded, table) << "i18n/ holds a file for each language of languages.json, and no other";
  EXPECT_EQ(ShippedLanguages::All().front().name, "English") << "the reference language comes first";

  const auto known = tovalo::KnownCultures();
  for (const auto& l : ShippedLanguages::All()) {
    EXPECT_NE(std::find(known.begin(), known.end(), l.culture), known.end())
        << l.name << ": culture " << l.culture << " has no date form, its dates would read as en-US";
    EXPECT_EQ(l.code.size(), 2u) << l.name;
  }
}

TEST(ShippedLanguagesTable, BrowserCodesChooseTheirLanguage) {
  struct Case {
    const char* tag;
    const char* language;  // nullptr: none
  } cases[] = {{"de-AT", "German"}, {"EN", "English"},  {"nb-NO", "Norwegian"}, {"nn", "Norwegian"},
               {"no", "Norwegian"}, {"pt-BR", nullptr}, {"", nullptr},          {"e", nullptr}};
  for (const Case& c : cases) {
    const ShippedLanguage* l = ShippedLanguages::ByBrowserTag(c.tag);
    EXPECT_EQ(l ? std::string(l->name) : std::string("none"), c.language ? c.language : "none") << c.tag;
  }
  ASSERT_NE(ShippedLanguages::ByName("Norwegian"), nullptr);
  EXPECT_EQ(ShippedLanguages::ByName("Norwegian")->PageTag(), "nb");
  EXPECT_EQ(ShippedLanguages::ByName("Polish")->PageTag(), "pl");
  EXPECT_EQ(ShippedLanguages::ByName("Klingon"), nullptr);
}
