// The weekly reminders planned from a launch time: one a week for six weeks,
// Friday and Saturday in turn, all at the same time of day.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Services.h"

class ReminderPlan {
 public:
  struct Reminder {
    std::int32_t id;
    bool friday;  // else a Saturday
    std::int32_t delaySeconds;
  };

  // The English name of the weekday ("Sunday" .. "Saturday").
  static std::string WeekdayName(int weekday);
  // Days to the coming Friday; a Friday counts the Friday of the next week.
  static std::int32_t DaysToFriday(std::string_view strday);
  // The delay of the first Friday reminder (id 1).
  static std::int32_t FirstDelay(const tovalo::LocalDateTime& dt);
  // Ids 1 to 6 in the order they are scheduled.
  static std::vector<Reminder> Weekly(const tovalo::LocalDateTime& dt);

  static constexpr std::int32_t kDay = 86400;
  static constexpr std::int32_t kFridayToSaturday = 8 * kDay;  // Saturday of the following week
  static constexpr std::int32_t kSaturdayToFriday = 6 * kDay;
};
