// The reminders: the weekly plan from a launch time, the first reminder, the
// permission answer, and one reminder component per run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/DateTime.h"
#include "game/reminders/ReminderPlan.h"
#include "game/reminders/notif24h.h"
#include "setup_support.h"

using tovalo::LocalDateTime;
using Scheduled = tovalo::fake::Notifier::Scheduled;

namespace {

constexpr std::int64_t kDay = 86400;

// The weekday is left at 0 on purpose: the trip through seconds works it out from the date, and
// the reminder plan depends on it.
LocalDateTime At(int y, int mo, int d, int h, int mi, int s = 0) {
  LocalDateTime t{y, mo, d, h, mi, s, 0};
  return tovalo::FromLocalSeconds(tovalo::ToLocalSeconds(t));  // with its weekday
}

// The "Player" screen opened at a time, with the permission answered.
struct Launch : RosterScreen {
  // The clock is set before the screen opens, so the launch and the answer both see the same time.
  // The ASSERT inside leaves this helper and not the calling test, which goes on after a failure
  // here.
  void Start(const LocalDateTime& now, bool granted = true) {
    platform.clock.now = now;
    Open();
    ASSERT_EQ(platform.notifications.pendingAnswers.size(), 1u) << "one permission question per run";
    // The list is emptied before the answer runs, so an answer is given once and any question
    // asked later stands out as a new entry. OnePerRunAcrossScreenLoads relies on the empty list.
    std::exchange(platform.notifications.pendingAnswers, {}).front()(granted);
  }
  // The "scheduled" list records requests and keeps those that a later plan has replaced, also
  // across a relaunch. What is still due is in "pending", held by id. Id 0 is the first reminder
  // and is left out here.
  std::vector<Scheduled> Weekly() const {
    std::vector<Scheduled> out;
    for (const auto& n : platform.notifications.scheduled)
      if (n.id != 0) out.push_back(n);
    return out;
  }
  std::size_t CountOfId(int id) const {
    std::size_t n = 0;
    for (const auto& s : platform.notifications.scheduled) n += s.id == id;
    return n;
  }
};

}  // namespace

TEST(Reminders, WeeklyPlanFromTheLaunchTime) {
  // June 2026: the 7th is a Sunday, the 12th a Friday.
  struct Case {
    LocalDateTime launch;
    const char* weekday;
    // The plan starts on the next Friday after the launch day, so a Friday launch waits 7 days and
    // a Thursday one 1 day. A launch hour up to 20 is lifted to 21 and a later one is kept; the
    // minutes stay. Friday 10:15 gives 7 days + 11 hours = 644400 seconds, due at 21:15.
    std::int64_t first;  // delay of id 1
    int dueHour, dueMinute;
  } cases[] = {
      {At(2026, 6, 12, 10, 15), "Friday", 7 * kDay + 11 * 3600, 21, 15},  // the next week's Friday
      {At(2026, 6, 11, 22, 30), "Thursday", 1 * kDay, 22, 30},            // after 20: same time of day
      {At(2026, 6, 13, 20, 59), "Saturday", 6 * kDay + 1 * 3600, 21, 59},
      {At(2026, 6, 10, 20, 0), "Wednesday", 2 * kDay + 1 * 3600, 21, 0},
      {At(2026, 6, 7, 9, 0), "Sunday", 5 * kDay + 12 * 3600, 21, 0},
      {At(2026, 6, 8, 21, 0), "Monday", 4 * kDay, 21, 0},
      {At(2026, 6, 9, 0, 5), "Tuesday", 3 * kDay + 21 * 3600, 21, 5},
      {At(2026, 6, 12, 23, 59), "Friday", 7 * kDay, 23, 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.weekday << " " << c.launch.hour << ":" << c.launch.minute);
    // Checks the table's own weekday against the calendar first, so a wrong date in a row is not
    // taken for a wrong plan.
    ASSERT_EQ(ReminderPlan::WeekdayName(c.launch.weekday), c.weekday);
    Launch g;
    // With this key present the first reminder is not scheduled again, which leaves the weekly ids
    // alone in the list.
    g.platform.prefs.SetInt("Notification24hours", 1);
    g.Start(c.launch);
    EXPECT_EQ(g.Weekly().size(), 1u) << "the first weekly reminder is scheduled inside the answer";
    // The other five are scheduled over the following seconds, so the test has to let time pass
    // before it counts them.
    g.Advance(3.1);
    const std::vector<Scheduled> plan = g.Weekly();
    ASSERT_EQ(plan.size(), 6u);
    // Days after the first Friday. Fridays are 0, 14 and 28, and Saturdays 8, 22 and 36, so a
    // Saturday reminder comes in the week after the Friday before it.
    const std::int64_t offsets[] = {0, 8, 14, 22, 28, 36};
    for (int i = 0; i < 6; ++i) {
      const bool friday = i % 2 == 0;
      EXPECT_EQ(plan[i].id, i + 1);
      EXPECT_EQ(plan[i].delaySeconds, c.first + offsets[i] * kDay) << "id " << i + 1;
      EXPECT_EQ(plan[i].title, g.platform.localization.Term("server app name"));
      EXPECT_EQ(plan[i].body, g.platform.localization.Term(friday ? "Notification 2 - test" : "Notification 3 - test"));
      // Adds the delay back to the launch and checks the calendar, independent of the offsets. For
      // Wednesday the 10th at 20:00, id 1 falls on Friday the 12th at 21:00 and id 2 eight days
      // later, on Saturday the 20th at 21:00.
      const LocalDateTime due = tovalo::FromLocalSeconds(tovalo::ToLocalSeconds(c.launch) + plan[i].delaySeconds);
      EXPECT_EQ(due.weekday, friday ? 5 : 6) << "id " << i + 1;
      EXPECT_EQ(due.hour, c.dueHour);
      EXPECT_EQ(due.minute, c.dueMinute);
    }
    EXPECT_EQ(g.CountOfId(0), 0u) << "the first reminder was scheduled before";
    // Id 0 is not among the removed ones, so making a weekly plan leaves a waiting first reminder
    // in place.
    EXPECT_EQ(g.platform.notifications.removedPending, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(g.platform.notifications.removedDelivered, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(g.platform.log.Contains("Setup notification id 1 in " + std::to_string(c.first) + " sec"));
    EXPECT_TRUE(g.platform.log.Contains("Remove notification 6"));
  }
}

TEST(Reminders, FirstReminderKeyOnSuccessAndOnFailure) {
  struct Case {
    bool scheduled;
    const char* error;
    bool keyAfter;
    std::vector<std::string> lines;
  } cases[] = {
      {true, "", true, {"Setup notification id 0 in 86400 sec", "Notif id : 0 OK"}},
      {false,
       "The operation couldn't be completed. (UNErrorDomain error 1.)",
       false,
       {"Setup notification id 0 in 86400 sec",
        "Error notif : The operation couldn't be completed. (UNErrorDomain error 1.)",
        "Error with first notification"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheduled);
    Launch g;
    g.Start(At(2026, 6, 10, 12, 0));
    auto& n = g.platform.notifications;
    // Guards the index below. Two entries are there at once because the first reminder and the
    // first weekly one are both scheduled inside the permission answer.
    ASSERT_GE(n.scheduled.size(), 2u);
    EXPECT_EQ(n.scheduled[0].id, 0) << "the first reminder comes before the weekly plan";
    EXPECT_EQ(n.scheduled[0].delaySeconds, 86400);
    EXPECT_EQ(n.scheduled[0].title, g.platform.localization.Term("server app name"));
    EXPECT_EQ(n.scheduled[0].body, g.platform.localization.Term("Notification 1 - test"));
    EXPECT_FALSE(g.platform.prefs.HasKey("Notification24hours")) << "only the platform's answer writes the key";
    // Scheduling is a request whose result comes later. The key is written on success; on failure
    // it stays absent, and that absence makes the next launch try again.
    n.Answer(0, c.scheduled, c.error);
    EXPECT_EQ(g.platform.prefs.HasKey("Notification24hours"), c.keyAfter);
    for (const std::string& line : c.lines) EXPECT_TRUE(g.platform.log.Contains(line)) << line;

    // The next launch tries again only after a failure.
    g.Relaunch();
    g.Start(At(2026, 6, 11, 12, 0));
    // The list spans both runs: 1 means the second launch skipped the first reminder, 2 means it
    // asked for it once more.
    EXPECT_EQ(g.CountOfId(0), c.keyAfter ? 1u : 2u);
  }
}

// The answer changes the log line and the "Result" value of the event, not the scheduling: a
// refusal still leads to one first reminder and six weekly ones.
TEST(Reminders, PermissionAnswerIsLoggedAndSentAndRemindersComeAllTheSame) {
  for (bool granted : {true, false}) {
    SCOPED_TRACE(granted);
    Launch g;
    g.Start(At(2026, 6, 10, 12, 0), granted);
    g.Advance(3.1);
    EXPECT_TRUE(g.platform.log.Contains(granted ? "Notification has been approved" : "Notification not approved"));
    EXPECT_EQ(g.CountOfId(0), 1u);
    EXPECT_EQ(g.Weekly().size(), 6u);
    ASSERT_EQ(g.platform.analytics.events.size(), 1u);
    EXPECT_EQ(g.platform.analytics.events[0].first, "AllowNotification");
    EXPECT_EQ(g.platform.analytics.events[0].second,
              (std::map<std::string, std::string>{{"Result", granted ? "true" : "false"}, {"Platform", "android"}}));
  }
}

TEST(Reminders, TwoLaunchesAMinuteApartLeaveOnePlan) {
  Launch g;
  g.Start(At(2026, 6, 12, 10, 15));
  // Success stores the key, so the second launch does not schedule id 0 and its count stays at 1.
  g.platform.notifications.Answer(0, true);
  g.Advance(3.1);
  // A copy, not a reference, because the second launch replaces these entries under the same ids.
  const auto first = g.platform.notifications.pending;
  g.Relaunch();
  // Both launches fall in hour 10 and get the same 11 hour lift, so the new plan is due at 21:16
  // instead of 21:15.
  g.Start(At(2026, 6, 12, 10, 16));
  g.Advance(3.1);
  const auto& n = g.platform.notifications;
  std::vector<int> ids;
  for (const auto& [id, s] : n.pending) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  // Twelve requests were made, but the second six took the ids of the first six, so the waiting
  // list holds one plan and the first reminder.
  EXPECT_EQ(g.Weekly().size(), 12u);
  EXPECT_EQ(g.CountOfId(0), 1u);
  for (int id = 1; id <= 6; ++id) {
    // Same hour: the same delays, now counted from a minute later.
    EXPECT_EQ(n.pending.at(id).delaySeconds, first.at(id).delaySeconds) << id;
    EXPECT_EQ(std::count(n.removedPending.begin(), n.removedPending.end(), id), 2) << id;
  }
}

TEST(Reminders, OnePerRunAcrossScreenLoads) {
  Launch g;
  g.Start(At(2026, 6, 10, 12, 0));
  notif24h* kept = notif24h::instance;
  ASSERT_NE(kept, nullptr);
  // Leave while the weekly plan is still being made: it goes on on the kept object.
  g.Load("Level");
  ASSERT_NE(g.engine->Find("notifications"), nullptr);
  // The roster screen brings a reminder object of its own on a load. The one already kept must
  // win, and the new ones must go without asking for permission or starting another plan.
  g.Load("Player");
  g.Load("Player");
  EXPECT_TRUE(g.engine->layoutErrors().empty()) << g.engine->layoutErrors().front();
  EXPECT_EQ(notif24h::instance, kept);
  EXPECT_TRUE(g.platform.notifications.pendingAnswers.empty()) << "the later copies asked nothing";
  g.Advance(3.1);
  EXPECT_EQ(g.Weekly().size(), 6u);
  EXPECT_EQ(g.CountOfId(0), 1u);
  std::size_t copies = 0;
  // The kept object is not among the roots counted here, which is why the count is 0 while Find
  // still returns it.
  for (std::size_t i = 0; i < g.engine->rootCount(); ++i) copies += g.engine->root(i)->name() == "notifications";
  EXPECT_EQ(copies, 0u) << "the screen's own copies removed themselves";
  EXPECT_NE(g.engine->Find("notifications"), nullptr);
}
