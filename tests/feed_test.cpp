// The feed reader on well-formed, odd and hostile feeds.
#include <gtest/gtest.h>

#include "game/content/JsonHelper.h"

using HelperClass::Chalenge;
using HelperClass::JsonHelper;

namespace {
auto Read(std::string_view feed) { return JsonHelper::getJsonArray<Chalenge>(feed); }
}  // namespace

TEST(FeedReader, RecordsAsSent) {
  // The second record has its fields in another order and two unknown ones, "good" and "extra".
  // Neither may cost the record; markup, placeholders and non-ASCII text must come through
  // unchanged.
  auto r = Read(R"([{"id":12,"colortemp":2,"title":"<b>Cheers</b>","question":"{Player1} trinkt {sips} Schlucke — ура"},
                    {"question":"q","good":17,"title":"t","colortemp":0,"id":-5,"extra":{"a":[1,2]}}])");
  ASSERT_TRUE(r.parsed);
  ASSERT_EQ(r.array.size(), 2u);
  EXPECT_EQ(r.array[0].id, 12);
  EXPECT_EQ(r.array[0].colortemp, 2);
  EXPECT_EQ(r.array[0].title, "<b>Cheers</b>");
  EXPECT_EQ(r.array[0].question, "{Player1} trinkt {sips} Schlucke — ура");
  EXPECT_EQ(r.array[1].id, -5);
  EXPECT_EQ(r.array[1].question, "q");
  EXPECT_TRUE(r.skipped.empty());
}

// The feed text is placed as the value in { "array": ... } and the result is parsed as one
// document. So [...], "other": 5 is accepted, because it becomes { "array": [...], "other": 5 },
// while "[] trailing" breaks the object. Valid JSON that is neither an array nor null, such as 7
// or {"id":1}, is rejected too.
TEST(FeedReader, WhatTheWrappedFormAcceptsAndRejects) {
  struct Case {
    const char* feed;
    bool parsed;
    std::size_t records;
  } cases[] = {
      {"[]", true, 0},
      {" [ ] ", true, 0},
      {"null", true, 0},  // { "array": null } holds nothing
      {R"([{"id":1,"colortemp":0,"title":"t","question":"q"}], "other": 5)", true, 1},
      {R"([{"id":1,"colortemp":0,"title":"t","question":"q"}], "array": [])", true, 0},  // the last one wins
      {"", false, 0},
      {"not json", false, 0},
      {"{\"id\":1}", false, 0},
      {"[1,2", false, 0},
      {"[] trailing", false, 0},
      {"\"text\"", false, 0},
      {"7", false, 0},
      {"[{\"id\":1,\"colortemp\":0,\"title\":\"\xff\",\"question\":\"q\"}]", false, 0},  // not UTF-8
  };
  for (const Case& c : cases) {
    auto r = Read(c.feed);
    EXPECT_EQ(r.parsed, c.parsed) << c.feed;
    EXPECT_EQ(r.array.size(), c.records) << c.feed;
    if (!c.parsed) {
      EXPECT_FALSE(r.error.empty()) << c.feed;
    }
  }
}

TEST(FeedReader, BrokenElementsAreSkippedWithAReason) {
  // One bad element never costs its neighbours: ids 1 and 8 stand at the two ends and both must
  // survive, in feed order. 4294967296 is 2^32, one more than 32 bits can hold, so it is refused
  // rather than cut down to 0.
  auto r = Read(R"([
    {"id":1,"colortemp":0,"title":"t","question":"q"},
    {"id":2,"colortemp":0,"title":"t"},
    {"id":"3","colortemp":0,"title":"t","question":"q"},
    {"id":4,"colortemp":1.5,"title":"t","question":"q"},
    {"id":5,"colortemp":0,"title":null,"question":"q"},
    {"id":6,"colortemp":0,"title":"t","question":["q"]},
    {"id":4294967296,"colortemp":0,"title":"t","question":"q"},
    7, "x", [1], null,
    {"id":8,"colortemp":0,"title":"t","question":"q"}])");
  ASSERT_TRUE(r.parsed);
  ASSERT_EQ(r.array.size(), 2u);
  EXPECT_EQ(r.array[0].id, 1);
  EXPECT_EQ(r.array[1].id, 8);
  // The numbers are zero-based positions in the feed and count kept elements too: id 1 is element
  // 0, the bad ones are 1 to 10, and id 8 is element 11. Position and id therefore differ from
  // element 7 on.
  std::vector<std::string> want = {
      "feed element 1 skipped: it lacks \"question\"",
      "feed element 2 skipped: it has \"id\" that is not a 32-bit integer",
      "feed element 3 skipped: it has \"colortemp\" that is not a 32-bit integer",
      "feed element 4 skipped: it has \"title\" that is not a text",
      "feed element 5 skipped: it has \"question\" that is not a text",
      "feed element 6 skipped: it has \"id\" that is not a 32-bit integer",
      "feed element 7 skipped: it is not an object",
      "feed element 8 skipped: it is not an object",
      "feed element 9 skipped: it is not an object",
      "feed element 10 skipped: it is not an object",
  };
  EXPECT_EQ(r.skipped, want);
}

TEST(FeedReader, HostileSizesAndDepths) {
  // Deep nesting is read without recursion.
  std::string deep(200000, '[');
  // Closed properly, this is valid JSON: an array whose single element is an array. It parses, but
  // that element is no object, so it ends up among the skipped.
  deep += std::string(200000, ']');
  auto r = Read(deep);
  EXPECT_TRUE(r.parsed);
  EXPECT_TRUE(r.array.empty());
  ASSERT_FALSE(r.skipped.empty());

  std::string unclosed(100000, '[');
  EXPECT_FALSE(Read(unclosed).parsed);

  // 50 MB of records.
  std::string big = "[";
  // Each record ends in a comma, so copies can be appended without a separator.
  const std::string record =
      R"({"id":1,"colortemp":2,"title":"a title","question":")" + std::string(400, 'x') + R"("},)";
  while (big.size() < 50u * 1024 * 1024) big += record;
  // Turns the comma after the last record into the closing bracket, which keeps the length
  // unchanged.
  big.back() = ']';
  auto many = Read(big);
  ASSERT_TRUE(many.parsed);
  // The text is one opening bracket plus n whole records, so (size - 1) / record size gives n.
  EXPECT_EQ(many.array.size(), (big.size() - 1) / record.size());

  // Skips are described up to a limit, then counted.
  std::string junk = "[";
  // With the last "1" added below this makes 1001 elements, none an object. The first 20 get a
  // line each and one more line counts the rest: 1001 - 20 = 981, hence 21 entries.
  for (int i = 0; i < 1000; ++i) junk += "1,";
  junk += "1]";
  auto j = Read(junk);
  EXPECT_EQ(j.skipped.size(), 21u);
  EXPECT_EQ(j.skipped.back(), "and 981 more feed elements skipped");
}
