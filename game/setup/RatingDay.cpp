/*
 * Measures the time since a stored start and decides whether a new rating day is due, counting
 * 24-hour spans instead of calendar dates.
 */
#include "RatingDay.h"

#include "engine/DateTime.h"
#include "game/core/ShippedLanguages.h"

namespace RatingDay {

std::optional<double> ElapsedDays(const tovalo::LocalClock& clock, std::string_view stored,
                                  const tovalo::LocalDateTime& now, std::string_view writtenIn) {
  std::optional<tovalo::LocalDateTime> start;
  // With no culture on record the clock's own parser goes first; the wider search runs only if
  // that fails.
  if (writtenIn.empty()) start = clock.ParseDateTime(stored);
  if (!start) {
    const std::string current = clock.CultureName();
    auto read = tovalo::ParseGeneralInCultures(stored, {writtenIn, current}, ShippedLanguages::Cultures());
    if (read) start = read->time;
  }
  if (!start) return std::nullopt;
  // A start 129600 seconds ago gives 1.5; a start later than now gives a negative number, which
  // begins no new day.
  return static_cast<double>(tovalo::ToLocalSeconds(now) - tovalo::ToLocalSeconds(*start)) / 86400.0;
}

bool StartsNewDay(const tovalo::LocalClock& clock, std::string_view stored, const tovalo::LocalDateTime& now,
                  std::string_view writtenIn) {
  auto days = ElapsedDays(clock, stored, now, writtenIn);
  return !days || *days >= 1.0;
}

}  // namespace RatingDay
