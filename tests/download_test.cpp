// The content download's failures, the offline set, and overlapping downloads.
#include <gtest/gtest.h>

#include "deck_support.h"

namespace {

// Checks the state that failed downloads share. Offline challenges carry the id -1, which tells
// their cards from downloaded ones, and why names the failing case in the messages.
void ExpectOfflinePlay(GameHarness& g, const std::string& why) {
  auto* gm = GameplayManager::instance;
  EXPECT_TRUE(g.platform.log.Contains("bsuccess : False")) << why;
  EXPECT_TRUE(g.platform.log.AnyStartsWith("connect server not success, list chalenge  = ")) << why;
  EXPECT_EQ(gm->duelturn, 99999) << why;
  EXPECT_FALSE(gm->listChalenge.empty()) << why;
  EXPECT_EQ(gm->chalengeCurrent.id, -1) << why;
  EXPECT_FALSE(g.Text("tmpdare").empty()) << why;
}

}  // namespace

TEST(ContentDownload, FailuresPlayTheOfflineSet) {
  struct Case {
    const char* name;
    // Answers the pending post in its own way. The post has index 0, because loading the screen
    // sends it first.
    std::function<void(tovalo::fake::Web&)> answer;
    // With nullptr no line is looked for. The oversized answer is a valid feed followed by blanks,
    // which JSON allows, so it can only fail because of its size.
    const char* logged;  // a line the failure leaves in the log
  } cases[] = {
      {"network error", [](auto& w) { w.FailNetwork(0, "Cannot resolve destination host"); },
       "Cannot resolve destination host"},
      {"HTTP error", [](auto& w) { w.FailStatus(0, 503); }, "HTTP/1.1 503 Error"},
      {"empty body", [](auto& w) { w.Succeed(0, ""); }, "content download: empty answer, playing the offline set"},
      {"not JSON", [](auto& w) { w.Succeed(0, "<html>oops</html>"); }, nullptr},
      {"JSON null", [](auto& w) { w.Succeed(0, "null"); },
       "content download: the feed holds no normal challenges, playing the offline set"},
      {"empty array", [](auto& w) { w.Succeed(0, "[]"); },
       "content download: the feed holds no normal challenges, playing the offline set"},
      {"object", [](auto& w) { w.Succeed(0, R"({"id":1})"); },
       "content download: feed rejected (the feed is not a JSON array), playing the offline set"},
      {"only duels", [](auto& w) { w.Succeed(0, Feed(0, 3)); },
       "content download: the feed holds no normal challenges, playing the offline set"},
      {"all records broken", [](auto& w) { w.Succeed(0, R"([{"id":"7","colortemp":1,"title":"t","question":"q"}])"); },
       "feed element 0 skipped: it has \"id\" that is not a 32-bit integer"},
      {"answer over the size limit",
       [](auto& w) { w.Succeed(0, Feed(30, 3) + std::string(tovalo::kWebAnswerLimitBytes, ' ')); },
       "the answer is larger than 4194304 bytes"},
  };
  for (const Case& c : cases) {
    // A fresh harness per case keeps stored lists and log lines of one failure from satisfying the
    // checks of the next.
    GameHarness g;
    g.SetRoster({"Ann", "Bob"});
    g.Load("Gameplay");
    c.answer(g.platform.web);
    g.Frame();
    ExpectOfflinePlay(g, c.name);
    if (c.logged) EXPECT_TRUE(g.platform.log.Contains(c.logged)) << c.name;
    // Cards have been shown by now, so a missing key proves that the id -1 was not written.
    EXPECT_FALSE(g.platform.prefs.HasKey("listquestiondone_qv0")) << "offline cards are never recorded";
  }
}

TEST(ContentDownload, OfflineSetIsSortedAndHeadedByItsCategory) {
  GameHarness g;
  std::string error;
  // Records are split at "&" and their fields at "_": the colour, a field that leaves no trace in
  // the checks, then the question. A fourth field is ignored, while a colour that is no number or
  // a missing question drops the record. %s and %a turn into the two player placeholders.
  ASSERT_TRUE(g.platform.localization.AddLanguage("Test", R"({
      "QUERYSELECT": "q %mode% ",
      "content0": "1_x_Plain %s and %a_extra&2_y_<b>%s</b> vs <b>%a</b> fight&3_z_%s vs %a stays normal&bad_w_skip me&4_only",
      "Category1": "Heading one", "Category2": "Heading two", "Category3": "Heading three", "Cat0": "Warm-up"
    })",
                                                  &error))
      << error;
  g.platform.localization.SetCurrentLanguage("Test");
  g.SetRoster({"Ann", "Bob"});
  g.Load("Gameplay");
  g.platform.web.FailNetwork(0);
  g.Frame();
  auto* gm = GameplayManager::instance;
  // Five records give two normal challenges and one duel. Only "vs" between bold names makes a
  // duel, so record 3 with its plain "vs" stays normal.
  ASSERT_EQ(gm->listChalenge.size(), 2u);
  ASSERT_EQ(gm->listDuelChalenge.size(), 1u);
  EXPECT_TRUE(g.platform.log.Contains("connect server not success, list chalenge  = 2, list duel chalenge = 1"));
  EXPECT_TRUE(g.platform.log.Contains("offline challenge skipped: 'bad_w_skip me'"));
  EXPECT_TRUE(g.platform.log.Contains("offline challenge skipped: '4_only'"));
  const auto& duel = gm->listDuelChalenge[0];
  EXPECT_EQ(duel.id, -1);
  EXPECT_EQ(duel.colortemp, 2);
  EXPECT_EQ(duel.title, "Warm-up") << "the category's heading, not the colour's";
  EXPECT_EQ(duel.question, "<b>{Player1}</b> vs <b>{Player2}</b> fight");
  // The order of the list is not fixed, so the entries are recognised by colour and the flags make
  // sure both were met.
  bool sawPlain = false, sawVs = false;
  for (const auto& c : gm->listChalenge) {
    if (c.colortemp == 1) {
      sawPlain = true;
      EXPECT_EQ(c.title, "Warm-up");
      EXPECT_EQ(c.question, "Plain {Player1} and {Player2}");
    }
    if (c.colortemp == 3) {
      sawVs = true;
      EXPECT_EQ(c.question, "{Player1} vs {Player2} stays normal");
    }
  }
  EXPECT_TRUE(sawPlain && sawVs);
  // Offline play never deals the duel, and nothing is recorded.
  for (int i = 0; i < 12; ++i) {
    // The card has to be back on screen before a tap counts, hence the wait.
    g.Advance(0.6);
    gm->clickNext();
    // Colour 2 belongs to the duel alone. Twelve taps go through the two normal cards several
    // times, so a dealt duel would have shown up.
    EXPECT_NE(gm->chalengeCurrent.colortemp, 2);
  }
  EXPECT_FALSE(g.platform.prefs.HasKey("listquestiondone_qv0"));
}

TEST(ContentDownload, LogLinesOfASuccessfulDownload) {
  StartedGame g(Feed(22, 2));
  const auto& lines = g.platform.log.lines();
  // Gives the index of the first line that starts with prefix, or -1 if there is none.
  auto at = [&](const std::string& prefix) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
    return -1;
  };
  int url = at("http://127.0.0.1:8080/QARN/getcontentjson.php");
  int body = at("[{");
  int result = at("bsuccess : True");
  // With the address found at 0 or later, the strict comparisons below also prove that the other
  // two lines exist.
  EXPECT_GE(url, 0);
  EXPECT_GT(body, url);
  EXPECT_GT(result, body);
  EXPECT_EQ(at("connect server not success"), -1);
}

TEST(ContentDownload, HugeBodiesAreLoggedShortened) {
  std::string feed = Feed(3000, 10);
  // The feed has to be far longer than a log line may be, or nothing would be shortened and the
  // test would prove nothing.
  ASSERT_GT(feed.size(), 100000u);
  StartedGame g(feed);
  EXPECT_EQ(g.gm->listChalenge.size(), 3000u);
  bool found = false;
  // A shortened line ends with the full size of the body, so it is found by that ending and then
  // measured.
  for (const auto& l : g.platform.log.lines())
    if (l.find("... (" + std::to_string(feed.size()) + " bytes)") != std::string::npos) {
      found = true;
      EXPECT_LT(l.size(), 5000u);
    }
  EXPECT_TRUE(found);
}

TEST(ContentDownload, AnAnswerAfterASecondDownloadStartedFillsTheCurrentLists) {
  GameHarness g;
  g.SetRoster({"Ann", "Bob"});
  g.Load("Gameplay");
  auto* gm = GameplayManager::instance;
  gm->LoadContent();  // a second download while the first waits
  ASSERT_EQ(g.platform.web.posts().size(), 2u);
  // The ids of the two feeds do not overlap, 1 to 11 and 100 to 112, so the second answer brings
  // no id that the first has already stored as done.
  g.platform.web.Succeed(0, Feed(10, 1, 1));
  g.Frame();
  EXPECT_EQ(gm->listChalenge.size(), 10u);
  EXPECT_EQ(gm->chalengecount, 1);
  g.platform.web.Succeed(1, Feed(12, 1, 100));
  g.Frame();
  EXPECT_EQ(gm->listChalenge.size(), 22u) << "the second answer appends to the lists the first filled";
  EXPECT_EQ(gm->listDuelChalenge.size(), 2u);
  EXPECT_EQ(gm->chalengecount, 2) << "each answer shows a card";
}

TEST(ContentDownload, LeavingTheScreenDropsAPendingAnswer) {
  GameHarness g;
  g.SetRoster({"Ann", "Bob"});
  g.Load("Gameplay");
  g.Load("Gameplay");
  // Read only after the second load, when instance points to the new screen's manager. A pointer
  // taken earlier would belong to the screen that is gone.
  auto* gm = GameplayManager::instance;
  // Post 0 was sent by the first screen and post 1 by the second, so answering 0 must leave the
  // new screen's lists empty.
  g.platform.web.Succeed(0, Feed(30, 3));
  g.Frame();
  EXPECT_TRUE(gm->listChalenge.empty()) << "the first screen's download died with it";
  g.platform.web.Succeed(1, Feed(30, 3));
  g.Frame();
  EXPECT_EQ(gm->listChalenge.size(), 30u);
}

// A service that never answers, or drips its answer, holds the game only for
// the time limit: then the offline set is played as for any failed download.
TEST(ContentDownload, NoAnswerWithinTheTimeLimitPlaysTheOfflineSetAndALateAnswerIsDropped) {
  GameHarness g;
  g.SetRoster({"Ann", "Bob"});
  g.Load("Gameplay");
  auto* gm = GameplayManager::instance;
  ASSERT_EQ(g.platform.web.posts().size(), 1u);
  EXPECT_TRUE(g.Shown("objwaitcontent")) << "the waiting indicator shows while the download waits";
  // The wait is 4.5 s here and 5.1 s after the next step, so the limit of 5 s falls between the
  // two checks.
  g.Advance(tovalo::kWebTimeLimitSeconds - 0.5);
  EXPECT_TRUE(gm->listChalenge.empty()) << "still waiting within the limit";
  EXPECT_TRUE(g.Shown("objwaitcontent"));
  g.Advance(0.6);
  ExpectOfflinePlay(g, "no answer");
  EXPECT_TRUE(g.platform.log.Contains("no answer within 5 s"));
  EXPECT_FALSE(g.Shown("objwaitcontent"));
  // The request itself is marked as given up, which is how the answer that comes later can be
  // refused.
  EXPECT_TRUE(g.platform.web.last().request->givenUp());

  const std::size_t offline = gm->listChalenge.size();
  // Clears the lines of the failure, so the check for success at the end speaks only of the late
  // answer.
  g.platform.log.Clear();
  g.platform.web.Succeed(0, Feed(30, 3));
  g.Advance(1);
  EXPECT_EQ(gm->listChalenge.size(), offline) << "the late answer is dropped";
  EXPECT_EQ(gm->chalengeCurrent.id, -1);
  EXPECT_FALSE(g.platform.log.Contains("bsuccess : True"));
}

TEST(ContentDownload, AnAnswerWithinTheTimeLimitIsPlayedAndTheIndicatorWaitsForTheLastDownload) {
  GameHarness g;
  g.SetRoster({"Ann", "Bob"});
  g.Load("Gameplay");
  auto* gm = GameplayManager::instance;
  // The first download has waited 4 s when the second starts, so their limits end at 5 s and 9 s.
  g.Advance(tovalo::kWebTimeLimitSeconds - 1);
  gm->LoadContent();  // a category switch while the first still waits
  g.platform.web.Succeed(0, Feed(25, 2));
  g.Frame();
  EXPECT_TRUE(g.platform.log.Contains("bsuccess : True"));
  EXPECT_FALSE(g.platform.web.posts()[0].request->givenUp());
  EXPECT_TRUE(g.Shown("objwaitcontent")) << "the second download still waits";
  // Brings the time to 7.5 s, past the first limit but only 3.5 s into the second wait. A limit
  // shared by both downloads would have ended it by now.
  g.Advance(tovalo::kWebTimeLimitSeconds - 1.5);
  EXPECT_TRUE(g.Shown("objwaitcontent")) << "the second download's limit runs from its own start";
  g.platform.web.Succeed(1, Feed(25, 2, 100));
  g.Frame();
  EXPECT_FALSE(g.Shown("objwaitcontent"));
  // Both feeds hold 25 normal challenges and the second is appended to the first, which gives 50.
  EXPECT_EQ(gm->listChalenge.size(), 50u);
}
