#include "ReminderPlan.h"

std::string ReminderPlan::WeekdayName(int weekday) {
  static const char* const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return weekday >= 0 && weekday < 7 ? names[weekday] : "";
}

std::int32_t ReminderPlan::DaysToFriday(std::string_view strday) {
  if (strday == "Saturday") return 6;
  if (strday == "Sunday") return 5;
  if (strday == "Monday") return 4;
  if (strday == "Tuesday") return 3;
  if (strday == "Wednesday") return 2;
  if (strday == "Thursday") return 1;
  return 7;  // Friday: never the same day
}

std::int32_t ReminderPlan::FirstDelay(const tovalo::LocalDateTime& dt) {
  std::int32_t timeNextNotif = DaysToFriday(WeekdayName(dt.weekday)) * kDay;
  // Up to 20 o'clock the reminder moves to 21 o'clock plus the current minutes;
  // later it keeps the current time of day.
  if (dt.hour <= 20) timeNextNotif = timeNextNotif - dt.hour * 3600 + 75600;
  return timeNextNotif;
}

std::vector<ReminderPlan::Reminder> ReminderPlan::Weekly(const tovalo::LocalDateTime& dt) {
  std::vector<Reminder> plan;
  std::int32_t timeNextNotif = FirstDelay(dt);
  for (std::int32_t i = 0; i < 3; ++i) {
    plan.push_back({2 * i + 1, true, timeNextNotif});
    timeNextNotif += kFridayToSaturday;
    plan.push_back({2 * i + 2, false, timeNextNotif});
    timeNextNotif += kSaturdayToFriday;
  }
  return plan;
}
