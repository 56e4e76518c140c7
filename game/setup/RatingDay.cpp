/*
 * Measures how far a stored start lies before a given moment, in local wall-clock seconds.
 */
#include "RatingDay.h"

#include "engine/DateTime.h"

namespace RatingDay {

std::optional<double> ElapsedDays(const tovalo::LocalClock& clock, std::string_view stored,
                                  const tovalo::LocalDateTime& now) {
  auto start = clock.ParseDateTime(stored);
  if (!start) return std::nullopt;
  // A start 36 hours back gives 1.5; one later than now gives a negative count.
  return static_cast<double>(tovalo::ToLocalSeconds(now) - tovalo::ToLocalSeconds(*start)) / 86400.0;
}

bool StartsNewDay(const tovalo::LocalClock& clock, std::string_view stored, const tovalo::LocalDateTime& now) {
  auto days = ElapsedDays(clock, stored, now);
  return !days || *days >= 1.0;
}

}  // namespace RatingDay
