// Date-time texts in a culture's general form, and local date-time arithmetic.
#include <gtest/gtest.h>

#include "engine/DateTime.h"

using namespace tovalo;

TEST(CultureDateTime, GeneralFormRoundTripsPerCulture) {
  // The last field is the weekday, counted from Sunday as 0: 5 June 2026 is a Friday, so 5, and 31
  // December 2026 is a Thursday, so 4.
  const LocalDateTime evening{2026, 6, 5, 21, 5, 9, 5};
  const LocalDateTime midnight{2026, 12, 31, 0, 0, 0, 4};
  struct Row {
    const char* culture;
    LocalDateTime time;
    const char* text;
  } rows[] = {
      {"en-US", evening, "6/5/2026 9:05:09 PM"},
      {"en-US", midnight, "12/31/2026 12:00:00 AM"},
      {"de-DE", evening, "05.06.2026 21:05:09"},
      {"sv-SE", evening, "2026-06-05 21:05:09"},
      {"fi-FI", evening, "5.6.2026 21.05.09"},
      {"xx-YY", evening, "6/5/2026 9:05:09 PM"},  // unknown cultures speak en-US
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.culture);
    EXPECT_EQ(FormatGeneral(r.culture, r.time), r.text);
    auto back = ParseGeneral(r.culture, r.text);
    // The value is dereferenced below, so a failed parse has to end the test here.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(ToLocalSeconds(*back), ToLocalSeconds(r.time));
    // The texts hold no weekday, so the parser has to work it out from the date.
    EXPECT_EQ(back->weekday, r.time.weekday);
  }
}

// A text in any known culture reads back as the date it was, the culture tried
// first winning where it reads it; day and month never swap (5 June, 6 May).
TEST(CultureDateTime, AnyKnownCultureReadsBackItsOwnText) {
  const LocalDateTime times[] = {{2026, 6, 5, 21, 5, 9, 5}, {2026, 5, 6, 9, 0, 0, 3}, {2026, 12, 31, 0, 0, 0, 4}};
  for (std::string_view culture : KnownCultures()) {
    for (const LocalDateTime& t : times) {
      const std::string text = FormatGeneral(culture, t);
      SCOPED_TRACE(std::string(culture) + ": " + text);
      for (std::string_view first : KnownCultures()) {
        // Whichever culture is tried first, the moment must stay the same, so no known culture may
        // read another's text as a different date.
        auto read = ParseGeneralInAnyCulture(text, {first});
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(ToLocalSeconds(read->time), ToLocalSeconds(t));
        // Cultures can share a form, so the first one must be named wherever it reads the text,
        // even if another culture wrote it.
        if (ParseGeneral(first, text)) EXPECT_EQ(read->culture, first);
      }
      EXPECT_EQ(ParseGeneralInAnyCulture(text, {culture})->culture, culture);
    }
  }
  EXPECT_EQ(KnownCultures().size(), 14u);
  for (const char* text : {"", "yesterday-ish", "32.12.2026 20:30:00", "2026-13-01 10:00:00"})
    EXPECT_FALSE(ParseGeneralInAnyCulture(text, {"de-DE"}).has_value()) << text;
}

TEST(CultureDateTime, TextsOfAnotherCultureOrDamagedAreRefused) {
  // The texts fail in turn on a German form, no content, a missing time, a missing PM, 30
  // February, month 13, hour 13 with PM, a letter after the end, and no date at all.
  for (const char* text : {"05.06.2026 21:05:09", "", "6/5/2026", "6/5/2026 9:05:09", "2/30/2026 1:00:00 AM",
                           "13/1/2026 1:00:00 AM", "6/5/2026 13:05:09 PM", "6/5/2026 9:05:09 PMx", "x"}) {
    EXPECT_FALSE(ParseGeneral("en-US", text).has_value()) << text;
  }
  EXPECT_FALSE(ParseGeneral("de-DE", "6/5/2026 9:05:09 PM").has_value());
}

TEST(CultureDateTime, LocalSecondsAcrossMonthsLeapYearsAndWeekdays) {
  const LocalDateTime leap{2028, 2, 29, 23, 59, 59, 2};
  // 2028 is a leap year, so one second past Tuesday 29 February at 23:59:59 is Wednesday 1 March.
  const LocalDateTime next = FromLocalSeconds(ToLocalSeconds(leap) + 1);
  EXPECT_EQ((std::array<int, 7>{next.year, next.month, next.day, next.hour, next.minute, next.second, next.weekday}),
            (std::array<int, 7>{2028, 3, 1, 0, 0, 0, 3}));
  EXPECT_EQ(FromLocalSeconds(0).weekday, 4);  // a Thursday
  // One second before zero is Wednesday 31 December 1969. Rounding toward zero would leave the day
  // at 1 January, so negative seconds have to round down.
  EXPECT_EQ(FromLocalSeconds(-1).day, 31);
  EXPECT_EQ(FromLocalSeconds(-1).weekday, 3);
}
