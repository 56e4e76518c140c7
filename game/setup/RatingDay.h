// The rating day's arithmetic: how long ago the stored day began.
#pragma once

#include <optional>
#include <string_view>

#include "engine/Services.h"

namespace RatingDay {

// Days (24 h = 1.0) from the stored start to now; nullopt when the stored
// text is no date-time of the clock's culture.
std::optional<double> ElapsedDays(const tovalo::LocalClock& clock, std::string_view stored,
                                  const tovalo::LocalDateTime& now);

// A new rating day begins once a whole day has gone by, or when the stored
// start cannot be read back (a damaged value, another culture).
bool StartsNewDay(const tovalo::LocalClock& clock, std::string_view stored, const tovalo::LocalDateTime& now);

}  // namespace RatingDay
