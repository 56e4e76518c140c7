// Local date-time arithmetic and its text forms in a culture: the general
// form, a culture's short date followed by its long time ("6/15/2026 9:05:00 PM"
// in en-US, "15.06.2026 21:05:00" in de-DE).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <initializer_list>

#include "Services.h"

namespace tovalo {

// Seconds from 1970-01-01 00:00:00 of the same local clock; no time zones.
std::int64_t ToLocalSeconds(const LocalDateTime& t);
// The inverse, with the weekday filled in.
LocalDateTime FromLocalSeconds(std::int64_t seconds);

// The pattern of a culture's general form; cultures not known use en-US.
std::string_view GeneralPattern(std::string_view culture);
std::string FormatGeneral(std::string_view culture, const LocalDateTime& t);
// nullopt when the text is not a valid date-time in that culture's form.
std::optional<LocalDateTime> ParseGeneral(std::string_view culture, std::string_view text);

// The cultures whose general form is known.
std::vector<std::string_view> KnownCultures();

struct CultureDateTime {
  LocalDateTime time;
  std::string culture;  // the culture that read it
};
// The text read in the first of tryFirst that reads it, else in the first known
// culture that does; nullopt when none reads it. (The known forms that share a
// separator also share the order of day and month, so no text reads as two dates.)
std::optional<CultureDateTime> ParseGeneralInAnyCulture(std::string_view text,
                                                        std::initializer_list<std::string_view> tryFirst);
// The same over the given cultures only (those of the app's languages), in
// their order after tryFirst; cultures whose form is not known are passed over.
std::optional<CultureDateTime> ParseGeneralInCultures(std::string_view text,
                                                      std::initializer_list<std::string_view> tryFirst,
                                                      const std::vector<std::string_view>& cultures);

}  // namespace tovalo
