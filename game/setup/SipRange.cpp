/*
 * Turns typed text into a 32-bit number, and a stored pair of ends into the half-open bounds of a
 * draw.
 */
#include "SipRange.h"

#include <algorithm>
#include <charconv>

namespace SipRange {

std::optional<std::int32_t> ReadWhole(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars accepts a minus sign but no plus, so one plus is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

DrawBounds BoundsForDraw(std::int32_t min, std::int32_t max) {
  const std::int32_t lo = std::clamp(std::min(min, max), Floor, Cap);
  const std::int32_t hi = std::clamp(std::max(min, max), Floor, Cap);
  // Stored 10 and 3 give 3 and 9 + 1 = 10.
  return {lo, hi + 1};
}

}  // namespace SipRange
