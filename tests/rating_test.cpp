// The daily rating bookkeeping and the rating popup on the roster screen.
#include <gtest/gtest.h>

#include "engine/DateTime.h"
#include "game/core/AppLinks.h"
#include "setup_support.h"

namespace {

// The last field is the weekday counted from Sunday as 0, so 3 is Wednesday. The day, 23, cannot
// be a month, so a date text has one possible reading whichever of the two comes first. The
// culture tests below lean on that, and a start such as the 5th of June would not give them the
// same certainty.
const tovalo::LocalDateTime kStart{2026, 12, 23, 20, 30, 0, 3};

// The sum is done in seconds, so the date and weekday roll over with it: After(86400) is the 24th
// at 20:30, weekday 4. A negative argument gives a time before the start.
tovalo::LocalDateTime After(std::int64_t seconds) {
  return tovalo::FromLocalSeconds(tovalo::ToLocalSeconds(kStart) + seconds);
}

// A store as a rating day left it: started at kStart, games played, popup not shown.
void DayWithGames(tovalo::fake::Platform& p, int games) {
  // The text is written in the culture the clock has at this moment, so a test that wants another
  // culture sets it before calling this. The key "dateprefculture" is not written here.
  p.prefs.SetString("datepref", p.clock.FormatDateTime(kStart));
  p.prefs.SetInt("showrateus", 1);
  p.prefs.SetInt("showratedare", 0);
  p.prefs.SetInt("todaygamecount", games);
}

}  // namespace

TEST(RatingDay, FirstLaunchStartsADayWithoutThePopup) {
  RosterScreen s;
  s.platform.clock.now = kStart;
  s.Open();
  EXPECT_EQ(s.platform.prefs.GetString("datepref"), "12/23/2026 8:30:00 PM");
  EXPECT_EQ(s.platform.prefs.GetInt("showrateus"), 1);
  EXPECT_EQ(s.platform.prefs.GetInt("showratedare"), 1);
  // The key is checked beside its value, so the zero below is known to be a stored one.
  EXPECT_TRUE(s.platform.prefs.HasKey("todaygamecount"));
  EXPECT_EQ(s.platform.prefs.GetInt("todaygamecount"), 0);
  EXPECT_FALSE(s.Shown("objandroidratepopup"));
}

TEST(RatingDay, ANewDayBeginsAfterTwentyFourHoursOrAnUnreadableStart) {
  struct Row {
    const char* name;
    // Seconds from kStart to the launch. The first row gives 82800 + 3540 = 86340, one minute
    // short of the 86400 that end a day; a negative value is a clock set back, which does not end
    // it.
    std::int64_t elapsed;
    const char* stored;  // nullptr: kStart in the clock's culture
    bool reset;
  } rows[] = {
      {"23 h 59 min", 23 * 3600 + 59 * 60, nullptr, false},
      {"24 h", 24 * 3600, nullptr, true},
      {"three days", 3 * 86400, nullptr, true},
      {"clock set back", -5 * 3600, nullptr, false},
      {"another culture's text", 60, "23.12.2026 20:30:00", false},
      {"another culture's text, a day later", 86400, "23.12.2026 20:30:00", true},
      {"damaged text", 60, "yesterday-ish", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RosterScreen s;
    DayWithGames(s.platform, 3);
    // This must follow DayWithGames, which writes "datepref" itself and would overwrite the row's
    // text.
    if (r.stored) s.platform.prefs.SetString("datepref", r.stored);
    s.platform.clock.now = After(r.elapsed);
    s.Open();
    if (r.reset) {
      EXPECT_EQ(s.platform.prefs.GetInt("todaygamecount"), 0);
      EXPECT_EQ(s.platform.prefs.GetInt("showratedare"), 1);
      // The new day starts at the launch, not at a multiple of 24 hours from the old start and not
      // at midnight. An unreadable start is replaced the same way: for the damaged text, the
      // stored day becomes 20:31 on the 23rd.
      EXPECT_EQ(s.platform.prefs.GetString("datepref"), s.platform.clock.FormatDateTime(After(r.elapsed)));
      EXPECT_FALSE(s.Shown("objandroidratepopup")) << "no game yet in the new day";
    } else {
      EXPECT_EQ(s.platform.prefs.GetInt("todaygamecount"), 3);
      // Within the day the text stays exactly as it was stored. The other culture's text is read
      // but not rewritten in the clock's own form.
      EXPECT_EQ(s.platform.prefs.GetString("datepref"), r.stored ? r.stored : s.platform.clock.FormatDateTime(kStart));
      EXPECT_TRUE(s.Shown("objandroidratepopup"));
    }
  }
}

TEST(RatingDay, TheDayIsReadBackInTheCultureItWasWrittenIn) {
  RosterScreen s;
  // The culture comes before DayWithGames, so the helper writes the date in the German form.
  s.platform.clock.culture = "de-DE";
  DayWithGames(s.platform, 1);
  EXPECT_EQ(s.platform.prefs.GetString("datepref"), "23.12.2026 20:30:00");
  s.platform.clock.now = After(3600);
  s.Open();
  EXPECT_EQ(s.platform.prefs.GetString("datepref"), "23.12.2026 20:30:00") << "same day, nothing changes";
  EXPECT_TRUE(s.Shown("objandroidratepopup"));
}

// The day started in one language's culture is the same day after a switch to
// any other: the count of games and the popup stay; a whole day later it ends.
TEST(RatingDay, TheDaySurvivesASwitchBetweenAnyTwoOfTheAppsCultures) {
  const char* const cultures[] = {"en-US", "fr-FR", "es-ES", "it-IT", "sv-SE", "da-DK",
                                  "nl-NL", "fi-FI", "de-DE", "pl-PL", "nb-NO", "ru-RU"};
  for (const char* written : cultures) {
    for (const char* read : cultures) {
      for (bool cultureKept : {true, false}) {  // a store from before the culture was kept beside the date
        // One time inside the day and one a minute past its end. With 12 cultures on either side
        // and the key kept or removed, the loops make 12 * 12 * 2 * 2 = 576 runs.
        for (std::int64_t elapsed : {std::int64_t{3600}, std::int64_t{86400 + 60}}) {
          SCOPED_TRACE(std::string(written) + " -> " + read + (cultureKept ? "" : ", no culture key") + ", " +
                       std::to_string(elapsed) + " s");
          RosterScreen s;
          s.platform.clock.culture = written;
          s.platform.clock.now = kStart;
          s.Open();  // first launch: the day starts in the culture written
          EXPECT_EQ(s.platform.prefs.GetString("dateprefculture"), written);
          // Without this key the reader has just the date text to go by, and the expected results
          // are the same.
          if (!cultureKept) s.platform.prefs.DeleteKey("dateprefculture");
          const std::string start = s.platform.prefs.GetString("datepref");
          // The count is set after the first launch because that launch stores a zero.
          s.platform.prefs.SetInt("todaygamecount", 2);
          s.platform.clock.culture = read;
          s.platform.clock.now = After(elapsed);
          // Loading the screen again is what runs the day check with the new culture and time; the
          // store keeps what the first visit wrote.
          s.Load("Player");
          if (elapsed < 86400) {
            EXPECT_EQ(s.platform.prefs.GetString("datepref"), start) << "the same day";
            EXPECT_EQ(s.platform.prefs.GetInt("todaygamecount"), 2);
            EXPECT_TRUE(s.Shown("objandroidratepopup"));
          } else {
            EXPECT_EQ(s.platform.prefs.GetString("datepref"), s.platform.clock.FormatDateTime(After(elapsed)));
            // A new day stores its culture together with its date, also where the key had been
            // removed above.
            EXPECT_EQ(s.platform.prefs.GetString("dateprefculture"), read);
            EXPECT_EQ(s.platform.prefs.GetInt("todaygamecount"), 0);
          }
        }
      }
    }
  }
}

TEST(RatingPopup, ShowsOnceADayAfterAGameAndEndsForGoodWhenAnswered) {
  RosterScreen s;
  s.platform.clock.now = kStart;
  s.Open();
  EXPECT_FALSE(s.Shown("objandroidratepopup"));

  s.platform.prefs.SetInt("todaygamecount", 1);  // a game was played
  s.platform.clock.now = After(600);
  s.Load("Player");
  EXPECT_TRUE(s.Shown("objandroidratepopup"));
  // Showing the popup is enough to clear this flag, with no answer given. It is what hides the
  // popup on the next load of the same day.
  EXPECT_EQ(s.platform.prefs.GetInt("showrateus"), 0);

  s.Load("Player");  // same day, unanswered: hidden
  EXPECT_FALSE(s.Shown("objandroidratepopup"));

  // This is 87000 seconds after the start, so the load resets the count to 0 and arms the popup
  // again. It stays hidden until a game is counted, which the next two steps show.
  s.platform.clock.now = After(86400 + 600);  // the next day, after a game
  s.Load("Player");
  EXPECT_FALSE(s.Shown("objandroidratepopup"));
  s.platform.prefs.SetInt("todaygamecount", 2);
  // The second load falls in the day that the load before it began, so the count of 2 is kept and
  // the popup appears.
  s.Load("Player");
  ASSERT_TRUE(s.Shown("objandroidratepopup"));

  ASSERT_TRUE(s.Click("btnratepopupno"));
  EXPECT_FALSE(s.Shown("objandroidratepopup"));
  EXPECT_TRUE(s.platform.browser.opened.empty());
  EXPECT_EQ(s.platform.prefs.GetInt("rateuspopupfinished"), 1);
  EXPECT_EQ(s.platform.prefs.GetInt("showrateus"), 0);

  // Finished: later days still reset the counters, and the popup never comes back.
  s.platform.clock.now = After(5 * 86400);
  s.Load("Player");
  // The reset has raised this flag again, and a count of 4 follows, so both daily conditions are
  // met. What still holds the popup back is "rateuspopupfinished".
  EXPECT_EQ(s.platform.prefs.GetInt("showrateus"), 1);
  s.platform.prefs.SetInt("todaygamecount", 4);
  s.Load("Player");
  EXPECT_FALSE(s.Shown("objandroidratepopup"));
}

TEST(RatingPopup, RateOpensTheStorePageAndFinishesLikeDecline) {
  RosterScreen s;
  DayWithGames(s.platform, 1);
  s.platform.clock.now = After(60);
  s.Open();
  ASSERT_TRUE(s.Shown("objandroidratepopup"));
  ASSERT_TRUE(s.Click("btnratepopupyes"));
  // The whole list is compared, so one click must open one page and nothing else.
  EXPECT_EQ(s.platform.browser.opened, std::vector<std::string>{AppLinks::StorePage});
  EXPECT_FALSE(s.Shown("objandroidratepopup"));
  EXPECT_EQ(s.platform.prefs.GetInt("rateuspopupfinished"), 1);
  EXPECT_EQ(s.platform.prefs.GetInt("showrateus"), 0);
}
