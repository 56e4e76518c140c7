// The rating day's arithmetic: how long ago the stored day began.
#pragma once

#include <optional>
#include <string_view>

#include "engine/Services.h"

namespace RatingDay {

// Days (24 h = 1.0) from the stored start to now. The start is read in the
// culture it was written in (writtenIn, when known), else in the clock's, else
// in the culture of any language the game ships (ShippedLanguages): a change
// of language keeps the day. nullopt when none of them reads it.
std::optional<double> ElapsedDays(const tovalo::LocalClock& clock, std::string_view stored,
                                  const tovalo::LocalDateTime& now, std::string_view writtenIn = {});

// A new rating day begins once a whole day has gone by, or when the stored
// start cannot be read back at all (a damaged value).
bool StartsNewDay(const tovalo::LocalClock& clock, std::string_view stored, const tovalo::LocalDateTime& now,
                  std::string_view writtenIn = {});

}  // namespace RatingDay
