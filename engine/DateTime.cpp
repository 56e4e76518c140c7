/*
 * Converts local date-times to seconds and back, and writes or reads them in a culture's pattern.
 * Formatting and parsing walk the same pattern string token by token, so a change to a pattern
 * affects both. Parsing checks the ranges at the end and then goes through seconds and back to
 * fill in the weekday. Nothing here keeps state between calls.
 */
#include "DateTime.h"

#include <array>
#include <utility>

namespace tovalo {

namespace {

// Days from 1970-01-01 in the proleptic Gregorian calendar (H. Hinnant's method).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // The year is taken to start in March, which puts the leap day at its very end; January and
  // February belong to the year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Day of that March-based year: 1 March gives 0 and 1 January gives 306.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The month must be 1 to 12, since it indexes the table unchecked.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// The first entry is also the fallback of GeneralPattern. The order decides which culture is
// reported when several read a text: "15/06/2026 21:05:00" goes to en-GB before fr-FR.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kCultures{{
    {"en-US", "M/d/yyyy h:mm:ss tt"},
    {"en-GB", "dd/MM/yyyy HH:mm:ss"},
    {"fr-FR", "dd/MM/yyyy HH:mm:ss"},
    {"es-ES", "dd/MM/yyyy H:mm:ss"},
    {"it-IT", "dd/MM/yyyy HH:mm:ss"},
    {"de-DE", "dd.MM.yyyy HH:mm:ss"},
    {"nl-NL", "d-M-yyyy HH:mm:ss"},
    {"pl-PL", "dd.MM.yyyy HH:mm:ss"},
    {"ru-RU", "dd.MM.yyyy H:mm:ss"},
    {"sv-SE", "yyyy-MM-dd HH:mm:ss"},
    {"da-DK", "dd-MM-yyyy HH:mm:ss"},
    {"nb-NO", "dd.MM.yyyy HH:mm:ss"},
    {"fi-FI", "d.M.yyyy H.mm.ss"},
    {"en-IE", "dd/MM/yyyy HH:mm:ss"},
}};

// The length of the pattern token at p ("yyyy", "MM", "d", "tt", ...), 1 for a literal.
std::size_t TokenLength(std::string_view p) {
  // The pattern must not be empty here; both callers loop only while some of it is left.
  const char c = p.front();
  if (c != 'y' && c != 'M' && c != 'd' && c != 'H' && c != 'h' && c != 'm' && c != 's' && c != 't') return 1;
  std::size_t n = 1;
  while (n < p.size() && p[n] == c) ++n;
  return n;
}

// Pads with zeros but never cuts: 5 in width 2 gives "05", 2026 in width 1 stays "2026".
void AppendNumber(std::string& out, int value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

}  // namespace

std::int64_t ToLocalSeconds(const LocalDateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

LocalDateTime FromLocalSeconds(std::int64_t seconds) {
  // Rounds down, not towards zero, so that the rest stays within 0 to 86399: -1 gives day -1 and
  // 23:59:59.
  std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  std::int64_t rest = seconds - days * 86400;
  LocalDateTime t;
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  // The added 11 keeps the sum positive for days before 1970; day 0 gives 4, so Sunday is 0.
  t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // The corrections take out leap days before dividing. Day 1460, a 29 February, gives 1459 / 365
  // = 3, where a plain division would give 4, one year too many.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  return t;
}

std::string_view GeneralPattern(std::string_view culture) {
  for (const auto& [name, pattern] : kCultures)
    if (name == culture) return pattern;
  return kCultures[0].second;
}

std::string FormatGeneral(std::string_view culture, const LocalDateTime& t) {
  std::string_view p = GeneralPattern(culture);
  std::string out;
  while (!p.empty()) {
    const std::size_t n = TokenLength(p);
    switch (p.front()) {
      case 'y': AppendNumber(out, t.year, n); break;
      case 'M': AppendNumber(out, t.month, n); break;
      case 'd': AppendNumber(out, t.day, n); break;
      case 'H': AppendNumber(out, t.hour, n); break;
      // Hours 0 and 12 both show as 12; hour 21 shows as 9.
      case 'h': AppendNumber(out, t.hour % 12 == 0 ? 12 : t.hour % 12, n); break;
      case 'm': AppendNumber(out, t.minute, n); break;
      case 's': AppendNumber(out, t.second, n); break;
      case 't': out += t.hour < 12 ? "AM" : "PM"; break;
      default: out += p.front();
    }
    p.remove_prefix(n);
  }
  return out;
}

std::optional<LocalDateTime> ParseGeneral(std::string_view culture, std::string_view text) {
  std::string_view p = GeneralPattern(culture);
  LocalDateTime t;
  int hour12 = -1;
  int pm = -1;
  while (!p.empty()) {
    const std::size_t n = TokenLength(p);
    const char c = p.front();
    // The token is dropped up front so that the branches that continue still move on in the
    // pattern.
    p.remove_prefix(n);
    if (c == 't') {
      if (text.substr(0, 2) == "AM")
        pm = 0;
      else if (text.substr(0, 2) == "PM")
        pm = 1;
      else
        return std::nullopt;
      text.remove_prefix(2);
      continue;
    }
    if (n == 1 && c != 'M' && c != 'd' && c != 'H' && c != 'h' && c != 'm' && c != 's') {
      if (text.empty() || text.front() != c) return std::nullopt;
      text.remove_prefix(1);
      continue;
    }
    // One-letter tokens take one or two digits; longer ones exactly that many.
    const std::size_t most = n == 1 ? 2 : n;
    std::size_t digits = 0;
    int value = 0;
    while (digits < most && digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
      value = value * 10 + (text[digits++] - '0');
    // "dd" refuses "5" but "d" accepts both "5" and "05".
    if (digits == 0 || (n > 1 && digits != n)) return std::nullopt;
    text.remove_prefix(digits);
    switch (c) {
      case 'y': t.year = value; break;
      case 'M': t.month = value; break;
      case 'd': t.day = value; break;
      case 'H': t.hour = value; break;
      case 'h': hour12 = value; break;
      case 'm': t.minute = value; break;
      case 's': t.second = value; break;
    }
  }
  if (!text.empty()) return std::nullopt;
  // 12 AM becomes hour 0 and 12 PM hour 12; a 12-hour value without its AM or PM is refused.
  if (hour12 >= 0) {
    if (hour12 < 1 || hour12 > 12 || pm < 0) return std::nullopt;
    t.hour = hour12 % 12 + (pm == 1 ? 12 : 0);
  }
  // The month is checked before DaysInMonth uses it as an index. Values come from digits alone, so
  // the time parts need only an upper bound.
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
      t.minute > 59 || t.second > 59)
    return std::nullopt;
  return FromLocalSeconds(ToLocalSeconds(t));
}

std::vector<std::string_view> KnownCultures() {
  std::vector<std::string_view> out;
  for (const auto& [name, pattern] : kCultures) out.push_back(name);
  return out;
}

std::optional<CultureDateTime> ParseGeneralInAnyCulture(std::string_view text,
                                                        std::initializer_list<std::string_view> tryFirst) {
  return ParseGeneralInCultures(text, tryFirst, KnownCultures());
}

std::optional<CultureDateTime> ParseGeneralInCultures(std::string_view text,
                                                      std::initializer_list<std::string_view> tryFirst,
                                                      const std::vector<std::string_view>& cultures) {
  // GeneralPattern would give an unknown culture the en-US form, and the text would then be
  // reported under the wrong name.
  const auto known = [](std::string_view c) {
    for (const auto& [name, pattern] : kCultures)
      if (name == c) return true;
    return false;
  };
  for (std::string_view c : tryFirst)
    if (known(c))
      if (auto t = ParseGeneral(c, text)) return CultureDateTime{*t, std::string(c)};
  for (std::string_view c : cultures)
    if (known(c))
      if (auto t = ParseGeneral(c, text)) return CultureDateTime{*t, std::string(c)};
  return std::nullopt;
}

}  // namespace tovalo
